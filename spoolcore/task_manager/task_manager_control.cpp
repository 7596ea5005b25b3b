#include "spoolcore/task_manager/task_manager_control.h"

#include <system_error>

#include "common/wake_up_event.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/named_event.h"
#include "platform/ipc/registered_message.h"
#include "spoolcore/frame/announcements.h"
#include "spoolcore/frame/installed_program.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/task_manager/task_manager_process.h"

namespace spoolcore {

namespace ipc = platform::ipc;

namespace {

bool set_wake_up_event() {
  std::error_code ec;
  auto event = ipc::NamedEvent::open(pellanor::common::kWakeUpEvent, ec, library_user());
  if (!event) return false;
  ec = event->set();
  // A task manager that has not taken up earlier sets yet wakes all the same.
  return !ec || ec == std::errc::resource_unavailable_try_again;
}

}  // namespace

void wake_task_manager(bool start_when_not_woken) {
  if (!running_task_manager()) {
    start_task_manager();
    return;
  }
  if (set_wake_up_event()) return;
  // Running without its event: a new instance fetches the job, or ends at once on the single-
  // instance lock. A reprint leaves it to the next fetch.
  if (start_when_not_woken) start_task_manager();
}

bool post_to_task_manager(std::uint32_t wparam, std::uint64_t lparam) {
  const std::uint32_t message = ipc::register_message(kTmMessage);
  if (message == 0) return false;
  // Inside the task manager the main thread is known; any other process finds it as the main
  // thread (pid) of the user's task manager process.
  pid_t thread = static_cast<pid_t>(process_state().task_manager_thread);
  if (thread <= 0) {
    auto running = running_task_manager();
    if (!running) return false;
    thread = *running;
  }
  return !ipc::post_thread_message(thread, message, wparam, lparam, library_user());
}

}  // namespace spoolcore
