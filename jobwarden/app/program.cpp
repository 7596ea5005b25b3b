#include "jobwarden/app/program.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/status_messages.h"
#include "common/wake_up_event.h"
#include "jobwarden/app/end_signal_watch.h"
#include "jobwarden/app/message_gate.h"
#include "jobwarden/app/setup_failure.h"
#include "jobwarden/app/task_manager.h"
#include "jobwarden/app/wakeup_watcher.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "jobwarden/library_thread/store_thread.h"
#include "jobwarden/slp/slp_selection.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/termination_signals.h"
#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "platform/ipc/instance_lock.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/named_event.h"
#include "platform/ipc/registered_message.h"
#include "platform/process/environment.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/private/task_manager_lock.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden {

namespace {

namespace ipc = platform::ipc;
namespace msg = pellanor::common::msg;

// The library starts the task manager for a user with "{<SID>}" as its argument. It must run
// as that user: never as root (or anyone else) on a user's behalf.
bool started_for_this_user(int argc, char** argv) {
  if (argc < 2) return true;
  std::string_view argument(argv[1]);
  if (argument.size() < 2 || argument.front() != '{' || argument.back() != '}') return true;
  argument = argument.substr(1, argument.size() - 2);
  const auto uid = platform::identity::uid_of_sid(argument);
  return uid && *uid == platform::identity::effective_uid();
}

// Why the user's hive cannot be written, or nothing when it can.
std::optional<std::string> user_hive_not_writable() {
  namespace reg = platform::registry;
  reg::RegKey key;
  const reg::Status status = reg::create_key(reg::RootKey::CurrentUser, spoolcore::store_keys::kProduct, key);
  if (status == reg::Status::Ok) return std::nullopt;
  return "the user's settings cannot be written (" + reg::status_message(status) + ")";
}

// How long the end of the program goes on noting the jobs that stay pending.
constexpr std::chrono::milliseconds kEndBacklogBudget{250};

}  // namespace

int run_task_manager(int argc, char** argv, SessionFactory& sessions) {
  if (!started_for_this_user(argc, argv)) {
    std::fprintf(stderr, "jobwarden: started for another user than the one it runs as\n");
    return 1;
  }
  std::error_code ec;
  auto lock = ipc::InstanceLock::try_acquire(spoolcore::kTaskManagerInstanceLock, ec);
  if (!lock) {
    if (ec == std::errc::device_or_resource_busy) return 0;  // another instance runs
    return report_set_up_failure(runtime_folder_failure(ec));
  }

  auto loop = platform::eventloop::EventLoop::create(ec);
  if (!loop) return report_set_up_failure("no event loop (" + ec.message() + ")");
  // Before any other thread starts, so that only the loop sees the termination signals.
  std::optional<CTaskManagerApp> app;
  auto signals = platform::eventloop::TerminationSignals::watch(
      *loop,
      [&app, &loop] {
        if (app)
          app->shutdown_now(0);
        else
          loop->quit(0);
      },
      ec);
  auto queue = ipc::MessageQueue::create_for_this_thread(ec);
  if (!queue) return report_set_up_failure("no message queue (" + ec.message() + ")");
  const pid_t main_thread = queue->thread_id();
  // A fixed name and a number: setting it fails only when memory runs out, as the start-up
  // steps after it would.
  (void)platform::process::set_environment_variable("qsatmThreadId", std::to_string(main_thread));

  auto event = ipc::NamedEvent::create(pellanor::common::kWakeUpEvent, true, false, ec);
  std::uint32_t tm_message = 0;
  std::uint32_t slp_message = 0;
  const bool messages_ok =
      qsaGetTMMessage(&tm_message) == ResultCode::Success && qsaGetSLPMessage(&slp_message) == ResultCode::Success;

  auto post = [main_thread](std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam) {
    return !ipc::post_thread_message(main_thread, message, wparam, lparam);
  };
  std::optional<WakeupWatcher> watcher;
  if (event) watcher.emplace(*event, loop->clock(), [post, tm_message] { post(tm_message, TM_CMD_NEW_JOB, 0); });

  qsaInitialize(QSA_API_VERSION);
  // Every step of a job is written to the user's hive: a process that opened it while it could
  // not be written (made read-only) would keep it so, store nothing and take no job number. It
  // ends at once instead; the next start, once the hive can be written, sends the jobs.
  if (const std::optional<std::string> why = user_hive_not_writable()) {
    qsaDeInitialize();
    return report_set_up_failure(*why);
  }
  qsaSetTMHwnd(static_cast<std::uint32_t>(main_thread));

  int exit_code = -1;
  std::optional<EndSignalWatch> end_watch;
  {
    SpoolcoreStore library;
    sessions.read_installation(library);  // before the store thread calls the library
    // Status writes are flushed to disk; they are made on a thread of their own so that the
    // loop's sockets never wait for a flush.
    StoreThread store(library, [post] { post(TM_STORE_REFUSED, 0, 0); });
    slp::CSlpSelection selection(store);
    platform::eventloop::QueueMessageSource source(*queue);
    (void)loop->set_message_source(&source);
    app.emplace(CTaskManagerApp::Services{*loop, store, sessions, post, tm_message, &selection,
                                          [&sessions](std::uint64_t status, std::uint64_t token, pid_t sender) {
                                            sessions.ContinueJob(status, token, sender);
                                          }});
    loop->set_message_handler([&app, main_thread](const ipc::Message& message) {
      if (!accept_message(message, main_thread)) return;
      if (message.message == TM_STORE_REFUSED) {
        app->Shutdown(-1);
        return;
      }
      (void)app->DispatchThreadMessage(message);  // a message that is not ours is dropped
    });
    if (!messages_ok) {
      app->reporter().ReportWarning(0, 0, msg::kGetTmMessageFailed);
      app->reporter().ReportProgress(0, 0, QSA_PROGRESS_FAILED);
      app->Shutdown(-1);
    } else {
      app->Start();
    }
    exit_code = loop->run();
    end_watch.emplace(exit_code);
    app->exit_steps();
    // Every outcome is stored; the notes of jobs that stay pending only while time is left, so
    // that an end (a logout's SIGTERM) never waits for a long queue's notes.
    store.keep_backlog_for(kEndBacklogBudget);
    (void)loop->set_message_source(nullptr);
    signals.reset();
    app.reset();
  }
  qsaDeInitialize();
  watcher.reset();  // sets the stop flag, signals the event and waits for the thread
  end_watch.reset();
  return exit_code;
}

}  // namespace jobwarden
