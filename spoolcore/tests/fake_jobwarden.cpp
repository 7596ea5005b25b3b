// A stand-in for the task manager, copied by the tests into an installation folder as
// "jobwarden". Like the real one it holds the single-instance lock, owns a queue on its main
// thread and creates the wake-up event (unless the file "no-event" lies beside it). It writes
// what happens into files beside it:
//   starts.log    one line per start: "<pid> <uid> <argument count> <arguments...> <working
//                 folder>", then "second" instead of running when another instance holds the lock
//   ready-<pid>   once its queue and event exist
//   events.log    "event" each time the wake-up event was set
//   messages.log  "<message> <wParam> <lParam>" per posted message other than WM_QUIT
// It ends on WM_QUIT, or by itself after 60 seconds.
// Started with "--idle" it only takes the single-instance lock (when it can), writes
// "idle-<pid>" beside it, and sleeps (a look-alike process for the finding tests).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "platform/identity/credentials.h"
#include "platform/ipc/instance_lock.h"
#include "platform/ipc/message.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/named_event.h"
#include "spoolcore/private/task_manager_lock.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void append(const fs::path& file, const std::string& line) {
  std::ofstream out(file, std::ios::app);
  out << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  if (argc > 1 && std::string(argv[1]) == "--idle") {
    std::error_code ec;
    auto lock = platform::ipc::InstanceLock::try_acquire(spoolcore::kTaskManagerInstanceLock, ec);
    std::ofstream(fs::path(argv[0]).parent_path() / ("idle-" + std::to_string(::getpid()))) << "idle\n";
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    return 0;
  }
  const fs::path folder = fs::path(argv[0]).parent_path();
  std::error_code ec;
  const std::string me = std::to_string(::getpid());
  std::string line = me + " " + std::to_string(platform::identity::effective_uid()) + " " + std::to_string(argc - 1);
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  line += " " + fs::current_path(ec).string();
  append(folder / "starts.log", line);

  auto lock = platform::ipc::InstanceLock::try_acquire(spoolcore::kTaskManagerInstanceLock, ec);
  if (!lock) {
    append(folder / "starts.log", "second");
    return 0;
  }
  auto queue = platform::ipc::MessageQueue::create_for_this_thread(ec);
  if (!queue) return 2;
  std::optional<platform::ipc::NamedEvent> event;
  if (!fs::exists(folder / "no-event")) {
    event = platform::ipc::NamedEvent::create("Pella_TMan_Event", true, false, ec);
    if (!event) return 3;
  }
  std::ofstream(folder / ("ready-" + me)) << "ready\n";

  while (std::chrono::steady_clock::now() < deadline) {
    while (auto message = queue->try_receive()) {
      if (message->message == platform::ipc::WM_QUIT) return 0;
      append(folder / "messages.log", std::to_string(message->message) + " " + std::to_string(message->wparam) + " " +
                                          std::to_string(message->lparam));
    }
    if (event && event->wait(0) == platform::ipc::NamedEvent::WaitResult::Signaled) {
      append(folder / "events.log", "event");
      event->reset();
    }
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}
