#pragma once
// Which posted messages the task manager takes. The queue already refuses other users; the
// messages by which the task manager's own sessions and store end their work are taken only
// from this process, so no other program can end a session or a job early.

#include <sys/types.h>

#include "platform/ipc/message.h"

namespace jobwarden {

// A private message: the store refused a status report.
inline constexpr std::uint32_t TM_STORE_REFUSED = 1124;

[[nodiscard]] bool accept_message(const platform::ipc::Message& message, pid_t own_pid);

}  // namespace jobwarden
