#pragma once
// The status message table: the numbered texts whose identifiers are the codes of job status
// entries. The task manager reports by identifier; every program that shows a job's history
// (the management program's status line included) decodes the same table. Texts hold %1 to %3
// (and %6 in the banner page) as parameter places, filled by the program that shows them.

#include <cstdint>
#include <span>
#include <string_view>

namespace pellanor::common {

// What part of the system an identifier belongs to.
enum class MessageKind : std::uint8_t {
  Dialog,             // shown in a message box, never stored
  BannerPage,         // the PJL test sheet template of the second connection kind
  SpoolerStep,        // a protocol step of a session
  SocketStateName,    // a name of a connection state
  JobEvent,           // something that happened to a job, host or session
  SocketError,        // a socket error name and its text
  LevelFormat,        // names a reporting level; never sent
  ThreadMessageName,  // names a task-manager thread message or command
  EventName,          // the name of the task manager's wake-up event
};

struct StatusMessage {
  std::uint16_t id;
  MessageKind kind;
  std::string_view text;
};

// Every entry, ordered by identifier.
std::span<const StatusMessage> status_messages();

// The entry with that identifier, or nullptr.
const StatusMessage* find_status_message(std::uint32_t id);

// Its text; empty for an identifier that the table lacks.
std::string_view status_message_text(std::uint32_t id);

// Identifiers the programs name in code: one name each, listed in status_message_names.h.
namespace msg {
#define PELLANOR_STATUS_MESSAGE(name, id) inline constexpr std::uint16_t name = id;
#include "common/status_message_names.h"
#undef PELLANOR_STATUS_MESSAGE
}  // namespace msg

}  // namespace pellanor::common
