// A stand-in spooler subprocess for the tests. It reads what to do from "subspool.plan" beside
// itself and writes the environment it was given to "subspool.env":
//   answer N   post TM_CONTINUE_JOB with status N, then wait for WM_QUIT
//   exit       end without answering
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ipc/message.h"
#include "platform/ipc/message_queue.h"

extern char** environ;

int main() {
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  {
    std::ofstream env(folder / "subspool.env");
    for (char** entry = environ; *entry; ++entry)
      if (std::string(*entry).starts_with("qsatm")) env << *entry << "\n";
  }
  std::string action;
  std::uint64_t status = 0;
  std::ifstream(folder / "subspool.plan") >> action >> status;
  if (action != "answer") return 0;
  std::error_code ec;
  auto queue = platform::ipc::MessageQueue::create_for_this_thread(ec);
  const char* thread = std::getenv("qsatmThreadId");
  const char* record = std::getenv("qsatmProcHandle");
  if (!thread || !record) return 2;
  platform::ipc::post_thread_message(std::atoi(thread), 1032, status, std::strtoull(record, nullptr, 10));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (queue && std::chrono::steady_clock::now() < deadline) {
    if (auto message = queue->try_receive(); message && message->message == platform::ipc::WM_QUIT) {
      std::ofstream(folder / "subspool.quit") << "quit\n";
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 1;
}
