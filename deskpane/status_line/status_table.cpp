#include "deskpane/status_line/status_table.h"

#include "common/status_messages.h"

namespace deskpane {

std::string_view status_table_text(std::uint32_t id) {
  switch (id) {
    case 264:
    case 265:
    case 1033:
    case 1034:
      return {};
    case pellanor::common::msg::kHostSuspended:
      return "Host is suspended";
    default:
      return pellanor::common::status_message_text(id);
  }
}

}  // namespace deskpane
