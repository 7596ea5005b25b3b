// Messages between processes: round-trip latency (ping-pong with a peer process) and one-way
// throughput to a peer process, and, for comparison, posts between threads of one process.
// Runs in a private state root unless PELLANOR_ROOT is set.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/message_queue.h"

using namespace platform::ipc;

namespace {

// kReady carries the peer's thread id, kPing and kPong carry a sequence number, and kSync asks for
// the count of kData received, which comes back in kSynced.
constexpr std::uint32_t kReady = WM_USER + 1;
constexpr std::uint32_t kPing = WM_USER + 2;
constexpr std::uint32_t kPong = WM_USER + 3;
constexpr std::uint32_t kData = WM_USER + 4;
constexpr std::uint32_t kSync = WM_USER + 5;
constexpr std::uint32_t kSynced = WM_USER + 6;

// Posts, waiting out a full queue (10,000 messages wait at most).
bool post_until_accepted(pid_t tid, std::uint32_t message, std::uint64_t wparam) {
  // Only a full queue (EAGAIN) is retried, yielding between tries; any other error returns false.
  for (;;) {
    auto ec = post_thread_message(tid, message, wparam, 0);
    if (!ec) return true;
    if (ec != std::errc::resource_unavailable_try_again) return false;
    std::this_thread::yield();
  }
}

Message next_message(MessageQueue& queue) {
  for (;;) {
    // A queued message is taken first, and poll blocks only when none is waiting.
    if (auto m = queue.try_receive()) return *m;
    pollfd p{queue.fd(), POLLIN, 0};
    ::poll(&p, 1, -1);
  }
}

// Runs in the forked child and ends only through _exit, so the child never returns into the
// benchmark.
[[noreturn]] void echo_peer(pid_t parent_tid) {
  std::error_code ec;
  auto queue = MessageQueue::create_for_this_thread(ec);
  // The parent posts to the peer by its thread id, so the child's first message sends that id.
  if (!queue || !post_until_accepted(parent_tid, kReady, queue->thread_id())) ::_exit(1);
  std::uint64_t received = 0;
  for (;;) {
    Message m = next_message(*queue);
    if (m.message == kPing) post_until_accepted(parent_tid, kPong, m.wparam);
    if (m.message == kData) ++received;
    if (m.message == kSync) post_until_accepted(parent_tid, kSynced, received);
    if (m.message == WM_QUIT) ::_exit(0);
  }
}

// A peer process that answers pings and counts data messages.
class EchoPeer {
 public:
  explicit EchoPeer(MessageQueue& own) {
    pid_ = ::fork();
    // The child never comes back from echo_peer; the parent blocks until the kReady message gives
    // it the peer's thread id.
    if (pid_ == 0) echo_peer(own.thread_id());
    Message ready = next_message(own);
    tid_ = static_cast<pid_t>(ready.wparam);
  }
  ~EchoPeer() {
    // WM_QUIT makes the peer call _exit(0), and waitpid then reaps the child.
    post_until_accepted(tid_, WM_QUIT, 0);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t tid() const { return tid_; }

 private:
  pid_t pid_ = -1;
  pid_t tid_ = 0;
};

MessageQueue own_queue() {
  std::error_code ec;
  auto queue = MessageQueue::create_for_this_thread(ec);
  if (!queue) std::abort();
  return std::move(*queue);
}

void BM_RoundTripBetweenProcesses(benchmark::State& state) {
  auto queue = own_queue();
  EchoPeer peer(queue);
  std::uint64_t n = 0;
  for (auto _ : state) {
    post_until_accepted(peer.tid(), kPing, n);
    Message pong = next_message(queue);
    // Each pong must carry the number its ping sent.
    if (pong.wparam != n++) state.SkipWithError("pong out of order");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTripBetweenProcesses)->UseRealTime();

void BM_OneWayThroughputBetweenProcesses(benchmark::State& state) {
  auto queue = own_queue();
  EchoPeer peer(queue);
  std::uint64_t n = 0;
  for (auto _ : state) post_until_accepted(peer.tid(), kData, n++);
  // The peer answers kSync with its kData count, which must equal n, the number posted.
  post_until_accepted(peer.tid(), kSync, 0);
  if (next_message(queue).wparam != n) state.SkipWithError("messages lost");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneWayThroughputBetweenProcesses)->UseRealTime();

void BM_PostAndReceiveWithinOneThread(benchmark::State& state) {
  auto queue = own_queue();
  for (auto _ : state) {
    // Posting and receiving happen on the same thread, so no other thread or process takes part.
    post_thread_message(queue.thread_id(), kData, 1, 2);
    benchmark::DoNotOptimize(queue.try_receive());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndReceiveWithinOneThread);

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> private_root;
  // A private root is made only when PELLANOR_ROOT is unset. It is exported before any fork, so
  // peers inherit it, and it is removed after the run.
  if (std::getenv("PELLANOR_ROOT") == nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ipc-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    private_root = pattern;
    ::setenv("PELLANOR_ROOT", pattern.c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (private_root) std::filesystem::remove_all(*private_root);
  return 0;
}
