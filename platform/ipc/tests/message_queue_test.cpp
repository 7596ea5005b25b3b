#include "platform/ipc/message_queue.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/ipc/tests/ipc_test_env.h"
#include "platform/ipc/wire_format.h"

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

// How many datagrams the kernel queues at an endpoint beyond the ones its reader took.
int kernel_backlog() {
  std::ifstream sysctl("/proc/sys/net/unix/max_dgram_qlen");
  int qlen = 512;
  sysctl >> qlen;
  return qlen + 1;
}

// The receiver threads of this process's queues.
std::size_t receiver_threads() {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "queue-receiver") ++count;
  }
  return count;
}

// A joined thread may linger in /proc for a moment.
bool receiver_threads_become(std::size_t expected) {
  for (int i = 0; i < 1000; ++i) {
    if (receiver_threads() == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

pid_t ready_tid(Peer& peer) {
  auto line = peer.read_line();
  if (!line || !line->starts_with("ready ")) return -1;
  return static_cast<pid_t>(std::stol(line->substr(6)));
}

// Reads the report of a "post-until-full" peer: how many it posted before the queue was full.
void read_posts_until_full(Peer& sender, int& posted) {
  auto line = sender.read_line(60000);
  ASSERT_TRUE(line.has_value());
  ASSERT_TRUE(line->ends_with(" full")) << *line;
  posted = std::stoi(*line);
}

// Sends raw bytes to an endpoint of the runtime folder, bypassing post_thread_message.
bool send_raw(const std::string& name, const void* data, std::size_t size) {
  std::string path = (testing::runtime_folder_of(::geteuid()) / name).string();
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

// The owner reads nothing while another process posts: the queue takes 10,000 messages
// whatever the kernel's backlog, then fails as full, and hands them all over in order.
TEST_F(IpcTest, AnotherProcessPostsUpToTenThousandWhileTheOwnerIsBusy) {
  auto queue = make_queue();
  Peer sender({"post-until-full", std::to_string(queue.thread_id())});
  int posted = 0;
  ASSERT_NO_FATAL_FAILURE(read_posts_until_full(sender, posted));
  EXPECT_GE(posted, 10000);
  EXPECT_LE(posted, 10000 + kernel_backlog()) << "only the kernel's backlog may wait beyond the list";
  for (int i = 0; i < posted; ++i) {
    auto m = receive(queue);
    ASSERT_TRUE(m.has_value()) << "after " << i << " messages";
    ASSERT_EQ(m->wparam, static_cast<std::uint64_t>(i));
    EXPECT_EQ(m->sender_pid, sender.pid());
  }
  EXPECT_FALSE(receive(queue, 100).has_value());
  EXPECT_EQ(sender.wait(), 0);
}

// Messages of sibling threads and of other processes share the 10,000 places.
TEST_F(IpcTest, SiblingPostsAndPostsFromAnotherProcessShareOneLimit) {
  auto queue = make_queue();
  for (int i = 0; i < 9990; ++i) ASSERT_FALSE(post_thread_message(queue.thread_id(), WM_USER, i, 0));
  Peer sender({"post-until-full", std::to_string(queue.thread_id())});
  int posted = 0;
  ASSERT_NO_FATAL_FAILURE(read_posts_until_full(sender, posted));
  EXPECT_GE(posted, 10);
  EXPECT_LE(posted, 10 + kernel_backlog());
  EXPECT_EQ(post_thread_message(queue.thread_id(), WM_USER, 0, 0), std::errc::resource_unavailable_try_again);
  for (int i = 0; i < 9990; ++i) ASSERT_EQ(receive(queue)->sender_pid, ::getpid());
  for (int i = 0; i < posted; ++i) ASSERT_EQ(receive(queue)->wparam, static_cast<std::uint64_t>(i));
}

// The receiver thread is joined whether it waits for a datagram or for room, and then the
// queue is gone for senders.
TEST_F(IpcTest, DestroyingAQueueEndsItsReceiverThread) {
  ASSERT_TRUE(receiver_threads_become(0));
  pid_t tid = 0;
  {
    auto idle = make_queue();
    EXPECT_EQ(receiver_threads(), 1u);
  }
  EXPECT_TRUE(receiver_threads_become(0));
  {
    auto full = make_queue();
    tid = full.thread_id();
    for (int i = 0; i < 10000; ++i) ASSERT_FALSE(post_thread_message(tid, WM_USER, i, 0));
    Peer sender({"post-until-full", std::to_string(tid)});
    auto line = sender.read_line();
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->ends_with(" full")) << *line;
  }
  EXPECT_TRUE(receiver_threads_become(0));
  Peer late({"post", std::to_string(tid), "1", "0x401"});
  EXPECT_EQ(late.read_line(), "error " + std::make_error_code(std::errc::no_such_process).message());
}

// A child made by fork() inherits the queue object but neither receives from it nor stops the
// parent's receiver: its posts reach the parent like those of any other process.
TEST_F(IpcTest, AForkedChildNeitherReceivesFromNorStopsItsParentsQueue) {
  std::optional<MessageQueue> queue = make_queue();
  const pid_t tid = queue->thread_id();
  ASSERT_FALSE(post_thread_message(tid, WM_USER, 1, 0));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = !queue->try_receive().has_value();
    ok = ok && !post_thread_message(tid, WM_USER, 2, 0);
    queue.reset();
    ok = ok && !post_thread_message(tid, WM_USER, 3, 0);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (std::uint64_t expected : {1, 2, 3}) {
    auto m = receive(queue.value());
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->wparam, expected);
  }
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
  auto m = receive(queue);  // the bad ones came first: by now they are gone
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
    std::string path = (testing::runtime_folder_of(::geteuid()) / name).string();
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

TEST_F(IpcTest, ARuntimeFolderOpenToOthersIsRefusedAndOneOfAnotherOwnerIsLeftBehind) {
  auto folder = testing::runtime_folder_of(::geteuid());
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  std::error_code ec;
  EXPECT_FALSE(MessageQueue::create_for_this_thread(ec).has_value());
  EXPECT_EQ(ec, std::errc::permission_denied);
  EXPECT_EQ(post_thread_message(::gettid(), WM_USER, 0, 0), std::errc::permission_denied);
  ::chmod(folder.c_str(), 0700);
  if (::geteuid() == 0) {
    // Somebody else made a folder under the recorded name: the user moves to a new name.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    auto queue = MessageQueue::create_for_this_thread(ec);
    ASSERT_TRUE(queue.has_value()) << ec.message();
    const auto moved = testing::runtime_folder_of(::geteuid());
    EXPECT_NE(moved, folder);
    EXPECT_EQ(moved.parent_path(), folder.parent_path());
    EXPECT_TRUE(std::filesystem::exists(moved / ("q-" + std::to_string(::gettid()))));
    return;
  }
  EXPECT_TRUE(MessageQueue::create_for_this_thread(ec).has_value()) << ec.message();
}

TEST_F(IpcTest, ASenderOfAnotherUidIsRefusedAndRootIsAccepted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto queue = make_queue();
  const auto folder = testing::runtime_folder_of(0);
  const std::string socket = (folder / ("q-" + std::to_string(queue.thread_id()))).string();
  // Let nobody reach the endpoint, so that only the receiver's check stands in its way.
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);

  Peer nobody({"--as-nobody", "send-raw", socket, "0x401"});
  EXPECT_EQ(nobody.read_line(), "sent");
  EXPECT_EQ(nobody.wait(), 0);

  // The same datagram from root passes; nobody's, sent before it, would have come first.
  Peer root({"send-raw", socket, "0x402"});
  EXPECT_EQ(root.read_line(), "sent");
  auto m = receive(queue);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->message, 0x402u) << "a datagram of nobody was accepted";
  EXPECT_EQ(m->sender_uid, 0u);

  // Through the API, nobody does not even get that far: the folder is not its own.
  // The user's hive, which names the folder, is what says so.
  Peer refused({"--as-nobody", "post", std::to_string(queue.thread_id()), "1", "0x403", "0"});
  const std::string said = refused.read_line().value_or("");
  EXPECT_TRUE(said.starts_with("error ") &&
              said.find("cannot read the hive: " + std::make_error_code(std::errc::permission_denied).message()) !=
                  std::string::npos)
      << said;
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
