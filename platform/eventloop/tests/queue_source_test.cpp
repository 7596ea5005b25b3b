// The loop fed by the thread's real message queue: posts from another thread arrive in order
// and a posted WM_QUIT ends run() with its exit code.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/message_source.h"
#include "platform/ipc/message_queue.h"

namespace platform::eventloop {
namespace {

TEST(QueueMessageSource, PostsFromAnotherThreadDriveTheLoopUntilWmQuit) {
  // The base directory comes from the environment if set, otherwise the system temp directory; the
  // pid keeps concurrent runs apart.
  const char* base = std::getenv("PELLANOR_TEST_TMP");
  auto root = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
              ("eventloop-queue-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  ::setenv("PELLANOR_ROOT", root.c_str(), 1);

  std::error_code ec;
  auto queue = ipc::MessageQueue::create_for_this_thread(ec);
  ASSERT_TRUE(queue) << ec.message();
  auto loop = EventLoop::create(ec);
  ASSERT_TRUE(loop) << ec.message();
  QueueMessageSource source(*queue);
  ASSERT_FALSE(loop->set_message_source(&source));
  std::vector<std::uint64_t> seen;
  // Each post carries its index in lParam, so the order can be checked.
  loop->set_message_handler([&](const ipc::Message& m) { seen.push_back(m.lparam); });

  pid_t target = queue->thread_id();
  std::thread sender([target] {
    for (std::uint64_t i = 0; i < 50; ++i) {
      // A full queue reports resource_unavailable_try_again; the sender yields and retries the
      // same index, so no number is lost.
      while (ipc::post_thread_message(target, ipc::WM_USER, 0, i) == std::errc::resource_unavailable_try_again) {
        std::this_thread::yield();
      }
    }
    // WM_QUIT carries 5 in wParam, which run() returns.
    ipc::post_thread_message(target, ipc::WM_QUIT, 5, 0);
  });
  int code = loop->run();
  sender.join();
  EXPECT_EQ(code, 5);
  ASSERT_EQ(seen.size(), 50u);
  for (std::uint64_t i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
  // The loop goes before the queue, since the loop's source refers to it.
  loop.reset();
  queue.reset();
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform::eventloop
