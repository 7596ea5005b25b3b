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

// Identifiers the programs name in code.
namespace msg {
inline constexpr std::uint16_t kSocketsInitFailed = 103;
inline constexpr std::uint16_t kBannerPage = 160;
inline constexpr std::uint16_t kSocketTimedOut = 200;
inline constexpr std::uint16_t kPrintFileMissing = 201;
inline constexpr std::uint16_t kJobFailedValidation = 202;
inline constexpr std::uint16_t kPendingAtShutdown = 203;
inline constexpr std::uint16_t kNotAborted = 207;
inline constexpr std::uint16_t kNotCancelled = 208;
inline constexpr std::uint16_t kAbortInitiated = 209;
inline constexpr std::uint16_t kCancelInitiated = 210;
inline constexpr std::uint16_t kUnknownProtocol = 213;
inline constexpr std::uint16_t kScheduled = 214;
inline constexpr std::uint16_t kUnscheduled = 215;
inline constexpr std::uint16_t kActivated = 216;
inline constexpr std::uint16_t kGracefullyShutDown = 218;
inline constexpr std::uint16_t kSocketGoalFailed = 226;
inline constexpr std::uint16_t kHostFailedRerouting = 240;
inline constexpr std::uint16_t kHostSuspended = 241;
inline constexpr std::uint16_t kAllHostsSuspended = 242;
inline constexpr std::uint16_t kPrinterStatus = 244;
inline constexpr std::uint16_t kGetJobFailed = 245;
inline constexpr std::uint16_t kGetJobsFailed = 246;
inline constexpr std::uint16_t kFatalSocketConfiguration = 247;
inline constexpr std::uint16_t kGetTmMessageFailed = 248;
inline constexpr std::uint16_t kCompletedSuccessfully = 250;
inline constexpr std::uint16_t kQueuedAborted = 251;
inline constexpr std::uint16_t kQueuedCanceled = 252;
inline constexpr std::uint16_t kAbortRequested = 253;
inline constexpr std::uint16_t kCancelRequested = 254;
inline constexpr std::uint16_t kSessionFailed = 260;
inline constexpr std::uint16_t kAbortFailed = 261;
inline constexpr std::uint16_t kNotCanceled = 262;
inline constexpr std::uint16_t kNoEndOfJobReport = 270;
inline constexpr std::uint16_t kPrinterMessageTooLong = 271;
inline constexpr std::uint16_t kPresetControlFileOnReservedPort = 272;
inline constexpr std::uint16_t kRepeatsNotStored = 273;
inline constexpr std::uint16_t kPrinterMessagesNotStored = 274;
inline constexpr std::uint16_t kConnectionAborted = 305;
inline constexpr std::uint16_t kWakeUpEventName = 1033;
}  // namespace msg

}  // namespace pellanor::common
