/*
 * Gives the text for a status message identifier, with a few entries of the shared table blanked
 * or reworded.
 */
#include "deskpane/status_line/status_table.h"

#include "common/status_messages.h"

namespace deskpane {

namespace msg = pellanor::common::msg;

std::string_view status_table_text(std::uint32_t id) {
  switch (id) {
    case msg::kSlpKeyNotOpened:
    case msg::kNoSlpData:
    case msg::kWakeUpEventName:
    // These four yield empty text, so callers treat them like identifiers the table lacks; every
    // other identifier not listed falls through to the shared table.
    case msg::kResumingHost: return {};
    case msg::kHostSuspended: return "Host is suspended";
    default: return pellanor::common::status_message_text(id);
  }
}

}  // namespace deskpane
