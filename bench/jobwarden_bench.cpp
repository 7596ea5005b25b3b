// jobwarden with many pending jobs and stand-in sessions that end at once: how long reading
// and binding the jobs takes (read on the store's side, bound a slice per loop step), how long
// until the last job ended, the longest time the main loop was blocked in one call to the job
// library, and the task manager's peak memory.
//
//   jobwarden_bench [jobs] [direct|thread] [rr]
//
// Sets up a private state root (50 queues over 200 hosts, the jobs written straight into the
// registry), then runs the task manager in a child process of its own, so that its peak
// memory is its own. "thread" (the default) is the program's setting: the library's calls on
// a store thread; "direct" makes every call on the loop's thread. The queues send to their
// destinations in turn, or round robin with "rr".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_store.h"
#include "bench/peak_memory.h"
#include "bench/release_clock.h"
#include "bench/support/store_setup.h"
#include "bench/support/timed_store.h"
#include "jobwarden/app/task_manager.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "jobwarden/library_thread/store_thread.h"
#include "jobwarden/session_contract/thread_messages.h"
#include "jobwarden/tests/fake_session.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/local_message_queue.h"
#include "platform/identity/credentials.h"
#include "platform/ipc/registered_message.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"

namespace {

using bench::create;
using bench::fail;
using bench::hex8;

namespace fs = std::filesystem;
namespace reg = platform::registry;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kQueues = 50;
constexpr std::uint32_t kHosts = 200;

// Queue q lists four of the 200 destinations (one per host); jobs are spread over the queues.
void set_up(const fs::path& root, std::uint32_t jobs, bool round_robin) {
  fs::create_directories(root / "install" / "Spool");
  bench::store_install(root / "install");
  bench::store_protocol(1, 515);
  for (std::uint32_t h = 1; h <= kHosts; ++h) {
    bench::store_host(h, {.address = "host" + std::to_string(h)});
    bench::store_destination(h, {.host = h, .options = "LPDAN_queue_name=lp"});
  }
  for (std::uint32_t q = 0; q < kQueues; ++q) {
    std::string list;
    for (std::uint32_t k = 0; k < kHosts / kQueues; ++k) list += (k ? ";" : "") + hex8(1 + q * (kHosts / kQueues) + k);
    bench::store_queue(0x100 + q, {.destinations = list, .type = round_robin ? 1 : 0});
  }
  const std::uint32_t now = bench::now_seconds();
  bench::store_jobs_together([&](const reg::RegKey& jobs_key) {
    for (std::uint32_t j = 0; j < jobs; ++j)
      bench::store_job(jobs_key, 0x10000000 + j,
                       {.name = "document " + std::to_string(j),
                        .submitted = now,
                        .queue = 0x100 + j % kQueues,
                        .user = "bench",
                        .workstation = "ws1",
                        .temp_file = (root / "install" / "Spool" / ("KQP" + std::to_string(j))).string()});
  });
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A timer due every millisecond: the longest gap between two of its runs, less the millisecond,
// is the longest step the loop took.
class StallWatch {
 public:
  explicit StallWatch(platform::eventloop::EventLoop& loop) : loop_(loop) {}
  void start() {
    last_ = Clock::now();
    arm();
  }
  Clock::duration longest() const { return longest_; }

 private:
  void arm() {
    loop_.set_timer(1, [this] {
      const auto now = Clock::now();
      longest_ = std::max(longest_, now - last_ - std::chrono::milliseconds(1));
      last_ = now;
      arm();
    });
  }
  platform::eventloop::EventLoop& loop_;
  Clock::time_point last_{};
  Clock::duration longest_{};
};

int serve(bool threaded) {
  qsaInitialize(QSA_API_VERSION);
  std::error_code ec;
  auto loop = platform::eventloop::EventLoop::create(ec);
  auto queue = platform::eventloop::LocalMessageQueue::create(ec);
  (void)loop->set_message_source(queue.get());
  jobwarden::SpoolcoreStore library;
  std::optional<jobwarden::StoreThread> store_thread;
  if (threaded) store_thread.emplace(library, [] {});
  bench::ReleaseClock releases(threaded ? static_cast<jobwarden::JobStore&>(*store_thread) : library);
  jobwarden::TimedStore timed(releases);
  jobwarden::testing::FakeSessions sessions;
  sessions.set_behaviour(jobwarden::testing::FakeSessions::Behaviour::Succeed);
  auto post = [&queue](std::uint32_t m, std::uint64_t w, std::uint64_t l) {
    queue->post(m, w, l);
    return true;
  };
  std::optional<jobwarden::CTaskManagerApp> app;
  app.emplace(jobwarden::CTaskManagerApp::Services{
      *loop, timed, sessions, post, platform::ipc::register_message("QSA_TM_MESSAGE"), nullptr, {}});
  // Each message handled is one step of the loop's work (a slice of the read bound among them);
  // the 1 ms timer below also waits while messages come one after another.
  Clock::duration longest_message{}, longest_slice{};
  loop->set_message_handler([&](const platform::ipc::Message& m) {
    const auto began = Clock::now();
    (void)app->DispatchThreadMessage(m);  // only ours come here
    const Clock::duration spent = Clock::now() - began;
    longest_message = std::max(longest_message, spent);
    if (m.message == jobwarden::TM_JOBS_READ) longest_slice = std::max(longest_slice, spent);
  });

  StallWatch stalls(*loop);
  stalls.start();
  const auto start = Clock::now();
  // As the program starts: the jobs are read on the store's side and bound a slice per step.
  app->Start();
  std::optional<Clock::time_point> fetched;
  std::function<void()> watch_read = [&] {
    if (!app->reading()) {
      fetched = Clock::now();
      return;
    }
    loop->set_timer(1, watch_read);
  };
  if (app->reading())
    loop->set_timer(1, watch_read);
  else
    fetched = Clock::now();
  loop->run();
  const auto loop_ended = Clock::now();
  app->exit_steps();
  if (store_thread) store_thread->drain();
  const auto drained = Clock::now();
  std::printf("store calls                   %s\n", threaded ? "on the store thread" : "on the loop's thread");
  std::printf(
      "jobs read and bound           %.1f ms after start (seen by a timer, which waits while messages\n"
      "                              come one after another)\n",
      fetched ? ms(*fetched - start) : -1.0);
  std::printf(
      "jobs ended                    %llu, the first %.1f ms after start (goal, from exec: < 500 ms),\n"
      "                              the last %.1f ms after start\n",
      static_cast<unsigned long long>(releases.released), ms(releases.first_release - start),
      ms(releases.last_release - start));
  std::printf("every entry stored            %.1f ms after start (the loop ended at %.1f ms, 2 s idle)\n",
              ms(drained - start), ms(loop_ended - start));
  std::printf("loop blocked in a write       longest %.3f ms, %llu writes, %.1f ms in all\n",
              ms(timed.writes().longest), static_cast<unsigned long long>(timed.writes().calls),
              ms(timed.writes().total));
  std::printf("loop blocked in a read        longest %.3f ms, %llu reads\n", ms(timed.reads().longest),
              static_cast<unsigned long long>(timed.reads().calls));
  std::printf(
      "longest step of the loop       %.1f ms (goal: never more than 10 ms; the first fetch and the idle\n"
      "                              end's wait for the store count)\n",
      ms(stalls.longest()));
  std::printf("longest message handled       %.2f ms; of them, a slice of the read bound: %.2f ms\n",
              ms(longest_message), ms(longest_slice));
  std::printf("idle check waited for entries %.1f ms (no session runs then)\n", ms(timed.flushes().longest));
  std::printf("peak resident memory          %.1f MiB\n", bench::peak_megabytes());
  app.reset();
  store_thread.reset();
  qsaDeInitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--serve") return serve(std::string(argv[2]) != "direct");
  const std::uint32_t jobs = argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 10000;
  const std::string mode = argc > 2 ? argv[2] : "thread";
  // "rr": every queue sends round robin; the library then saves the queue at every record.
  const bool round_robin = argc > 3 && std::string(argv[3]) == "rr";
  const bench::BenchStateRoot root("jobwarden-bench");
  const auto setup_start = Clock::now();
  set_up(root.path(), jobs, round_robin);
  std::printf("setup                         %u jobs, %u queues, %u hosts in %.0f ms\n", jobs, kQueues, kHosts,
              ms(Clock::now() - setup_start));
  std::fflush(stdout);
  std::error_code ec;
  platform::process::SpawnOptions options;
  options.argv = {fs::canonical("/proc/self/exe").string(), "--serve", mode};
  options.environment = platform::identity::current_credentials(ec)->environment;
  auto child = platform::process::spawn(options, ec);
  int code = 1;
  if (child) {
    auto status = child->wait(ec);
    code = status ? status->code : 1;
  }
  return code;
}
