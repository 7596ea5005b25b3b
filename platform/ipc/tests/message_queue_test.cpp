#include "platform/ipc/message_queue.h"

#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/ipc/tests/ipc_test_env.h"
#include "platform/ipc/wire_format.h"
#include "platform/paths/state_paths.h"

namespace platform::ipc {
namespace {

using testing::IpcTest;
using testing::Peer;

MessageQueue make_queue() {
  std::error_code ec;
  auto queue = MessageQueue::create_for_this_thread(ec);
  EXPECT_TRUE(queue.has_value()) << ec.message();
  return std::move(*queue);
}

std::optional<Message> receive(MessageQueue& queue, int timeout_ms = 10000) {
  pollfd p{queue.fd(), POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
  return queue.try_receive();
}

pid_t ready_tid(Peer& peer) {
  auto line = peer.read_line();
  if (!line || !line->starts_with("ready ")) return -1;
  return static_cast<pid_t>(std::stol(line->substr(6)));
}

// Sends raw bytes to an endpoint of the runtime folder, bypassing post_thread_message.
bool send_raw(const std::string& name, const void* data, std::size_t size) {
  std::string path = (paths::runtime_dir(::geteuid()) / name).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  path.copy(address.sun_path, path.size());
  files::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM, 0));
  return ::sendto(fd.get(), data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ==
         static_cast<ssize_t>(size);
}

TEST_F(IpcTest, MessagesFromTwoProcessesArriveInEachSendersOrder) {
  auto queue = make_queue();
  const std::string tid = std::to_string(queue.thread_id());
  Peer first({"post", tid, "1000", "0x401"});
  Peer second({"post", tid, "1000", "0x402"});
  std::map<pid_t, std::uint64_t> next;  // per sender, the wParam expected next
  for (int i = 0; i < 2000; ++i) {
    auto m = receive(queue);
    ASSERT_TRUE(m.has_value()) << "after " << i << " messages";
    ASSERT_TRUE(m->sender_pid == first.pid() || m->sender_pid == second.pid());
    EXPECT_EQ(m->message, m->sender_pid == first.pid() ? 0x401u : 0x402u);
    EXPECT_EQ(m->wparam, next[m->sender_pid]++);
    EXPECT_EQ(m->lparam, ~m->wparam);
    EXPECT_EQ(m->sender_uid, ::geteuid());
  }
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  EXPECT_FALSE(queue.try_receive().has_value());
}

TEST_F(IpcTest, ThreadsOfOneProcessPostBeyondTheKernelQueueUpToTenThousand) {
  auto queue = make_queue();
  std::error_code last;
  int accepted = 0;
  std::thread sibling([&] {
    for (int i = 0; i < 10001; ++i) {
      last = post_thread_message(queue.thread_id(), WM_USER, i, 0);
      if (!last) ++accepted;
    }
  });
  sibling.join();
  EXPECT_EQ(accepted, 10000);
  EXPECT_EQ(last, std::errc::resource_unavailable_try_again);
  for (std::uint64_t i = 0; i < 10000; ++i) {
    auto m = receive(queue, 0);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->wparam, i);
    EXPECT_EQ(m->sender_pid, ::getpid());
  }
  pollfd p{queue.fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "an empty queue must not stay readable";
}

TEST_F(IpcTest, PostFailsWithoutBlockingWhenAnotherProcessLetsItsQueueFill) {
  auto queue = make_queue();
  Peer sender({"post-until-full", std::to_string(queue.thread_id())});
  auto line = sender.read_line();
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(line->ends_with(" full")) << *line;
  int posted = std::stoi(*line);
  EXPECT_GT(posted, 0);
  for (int i = 0; i < posted; ++i) ASSERT_EQ(receive(queue)->wparam, static_cast<std::uint64_t>(i));
}

TEST_F(IpcTest, PostToAGoneThreadFails) {
  pid_t ended = 0;
  std::thread([&] {
    auto queue = make_queue();
    ended = queue.thread_id();
  }).join();
  EXPECT_EQ(post_thread_message(ended, WM_USER, 0, 0), std::errc::no_such_process);

  Peer killed({"queue"});
  pid_t killed_tid = ready_tid(killed);
  ASSERT_GT(killed_tid, 0);
  EXPECT_FALSE(post_thread_message(killed_tid, WM_USER, 0, 0));
  killed.kill_now();
  killed.wait();  // its endpoint file stays behind, with nobody bound to it
  EXPECT_EQ(post_thread_message(killed_tid, WM_USER, 0, 0), std::errc::no_such_process);

  EXPECT_EQ(post_thread_message(0x3ffffff0, WM_USER, 0, 0), std::errc::no_such_process);
  EXPECT_EQ(post_thread_message(0, WM_USER, 0, 0), std::errc::invalid_argument);
}

TEST_F(IpcTest, APeerReceivesWhatThisProcessPostsAndQuits) {
  Peer peer({"queue"});
  pid_t tid = ready_tid(peer);
  ASSERT_GT(tid, 0);
  ASSERT_FALSE(post_thread_message(tid, 0xC123, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull));
  ASSERT_FALSE(post_thread_message(tid, WM_QUIT, 7, 0));
  EXPECT_EQ(peer.read_line(), "got 49443 18446744073709551615 9223372036854775809 " + std::to_string(::geteuid()));
  EXPECT_EQ(peer.read_line(), "got 18 7 0 " + std::to_string(::geteuid()));
  EXPECT_EQ(peer.wait(), 7);
}

TEST_F(IpcTest, MalformedDatagramsAreDropped) {
  auto queue = make_queue();
  const std::string name = "q-" + std::to_string(queue.thread_id());
  auto good = wire::encode_message({WM_USER, 1, 2});
  auto bad_version = good;
  bad_version[4] = std::byte{2};
  const char junk[] = "hello";
  std::vector<std::byte> too_long(64);
  ASSERT_TRUE(send_raw(name, junk, sizeof(junk)));
  ASSERT_TRUE(send_raw(name, bad_version.data(), bad_version.size()));
  ASSERT_TRUE(send_raw(name, too_long.data(), too_long.size()));
  ASSERT_TRUE(send_raw(name, good.data(), good.size() - 1));
  ASSERT_TRUE(send_raw(name, good.data(), good.size()));
  auto m = queue.try_receive();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->message, WM_USER);
  EXPECT_EQ(m->wparam, 1u);
  EXPECT_EQ(m->lparam, 2u);
  EXPECT_FALSE(queue.try_receive().has_value());
}

TEST_F(IpcTest, OneQueuePerThreadAndAStaleEndpointIsReplaced) {
  auto queue = make_queue();
  std::error_code ec;
  EXPECT_FALSE(MessageQueue::create_for_this_thread(ec).has_value());
  EXPECT_EQ(ec, std::errc::file_exists);

  std::thread([] {
    // A dead thread with this id left its endpoint behind.
    const std::string name = "q-" + std::to_string(::gettid());
    std::string path = (paths::runtime_dir(::geteuid()) / name).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    files::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM, 0));
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    fd.reset();
    auto fresh = make_queue();
    EXPECT_FALSE(post_thread_message(fresh.thread_id(), WM_USER, 5, 0));
    EXPECT_EQ(fresh.try_receive()->wparam, 5u);
  }).join();
}

TEST_F(IpcTest, ARuntimeFolderOpenToOthersIsRefused) {
  auto folder = paths::runtime_dir(::geteuid());
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  std::error_code ec;
  EXPECT_FALSE(MessageQueue::create_for_this_thread(ec).has_value());
  EXPECT_EQ(ec, std::errc::permission_denied);
  EXPECT_EQ(post_thread_message(::gettid(), WM_USER, 0, 0), std::errc::permission_denied);
  ::chmod(folder.c_str(), 0700);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(MessageQueue::create_for_this_thread(ec).has_value());
    EXPECT_EQ(ec, std::errc::permission_denied) << "a folder of another owner";
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
  }
  EXPECT_TRUE(MessageQueue::create_for_this_thread(ec).has_value()) << ec.message();
}

TEST_F(IpcTest, ASenderOfAnotherUidIsRefusedAndRootIsAccepted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto queue = make_queue();
  const auto folder = paths::runtime_dir(0);
  const std::string socket = (folder / ("q-" + std::to_string(queue.thread_id()))).string();
  // Let nobody reach the endpoint, so that only the receiver's check stands in its way.
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);

  Peer nobody({"--as-nobody", "send-raw", socket, "0x401"});
  EXPECT_EQ(nobody.read_line(), "sent");
  EXPECT_EQ(nobody.wait(), 0);
  EXPECT_FALSE(queue.try_receive().has_value()) << "a datagram of nobody was accepted";

  // The same datagram from root passes.
  Peer root({"send-raw", socket, "0x402"});
  EXPECT_EQ(root.read_line(), "sent");
  auto m = queue.try_receive();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->message, 0x402u);
  EXPECT_EQ(m->sender_uid, 0u);

  // Through the API, nobody does not even get that far: the folder is not its own.
  Peer refused({"--as-nobody", "post", std::to_string(queue.thread_id()), "1", "0x403", "0"});
  EXPECT_EQ(refused.read_line(), "error " + std::make_error_code(std::errc::permission_denied).message());
  ::chmod(folder.c_str(), 0700);
}

TEST_F(IpcTest, RootPostsToTheQueueOfAUserInThatUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto own = make_queue();  // makes the state root's shared "run" folder, open to all users
  Peer user({"--as-nobody", "queue"});
  pid_t tid = ready_tid(user);
  ASSERT_GT(tid, 0);
  EXPECT_EQ(post_thread_message(tid, WM_USER, 1, 2), std::errc::no_such_process) << "not in root's own folder";
  ASSERT_FALSE(post_thread_message(tid, WM_USER, 1, 2, 65534));
  ASSERT_FALSE(post_thread_message(tid, WM_QUIT, 0, 0, 65534));
  EXPECT_EQ(user.read_line(), "got 1024 1 2 0");
  EXPECT_EQ(user.wait(), 0);
}

}  // namespace
}  // namespace platform::ipc
