#pragma once
// Reaching the task manager (jobwarden) of the user the library works for.

#include <cstdint>

namespace spoolcore {

// Wakes the user's task manager by setting its wake-up event. When the event cannot be set
// (the task manager is not running, or runs without its event) and start_when_not_woken is
// true, starts the task manager; a reprint passes false and leaves a sleeping one alone.
void wake_task_manager(bool start_when_not_woken);

// Posts QSA_TM_MESSAGE with this wParam/lParam to the task manager's queue of the user the
// library works for; works from any process of that user. False when no task manager queue
// could be reached.
[[nodiscard]] bool post_to_task_manager(std::uint32_t wparam, std::uint64_t lparam);

}  // namespace spoolcore
