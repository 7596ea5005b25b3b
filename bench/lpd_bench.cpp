// jobwarden sending real LPD jobs over loopback: the wall time for many small jobs over four
// hosts, the throughput of one large job against a plain loopback copy of the same bytes, and
// the task manager's peak memory. Each run takes a few interleaved rounds of the task manager
// and its anchors and reports min / median / max with the machine's load average.
//
//   lpd_bench [jobs] [bytes] [sink|lpd|down|alone|start] [rounds (3)]
//
// With LPD_BENCH_COMPARE_HELD=1 (many jobs, sink) each round also runs the task manager with
// its hosts held for the store: each delivery stored before the host starts its next session.
//
// The anchors run in the same rounds against the same receiver: for many jobs, CUPS's own `lpd`
// backend run once per job in four parallel streams, as CUPS runs it (device URI in
// DEVICE_URI and argv[0], the file as argument, descriptors 3 and 4 for the back and side
// channels), and, as root against the sink, the whole CUPS road: a private cupsd draining the
// same jobs from four raw queues with that backend; for one job, a plain loopback copy in
// 1 MiB writes. Each prints its ratio and goal. The large send is timed twice: from the task
// manager's start (the plain copy's from before its connect), and as the receiver sees both,
// from its accept to the last byte, which leaves out what the task manager does before it
// connects (fetch, Started stored, job number): that span holds the goal.
//
// sink (the default): an in-process receiver that only acknowledges (a thread per connection),
// reading 1 MiB at a time. alone: the same without the anchors, for comparing builds of ours.
// down: nothing listens, every connection is refused: the task manager's processor time while
// the printer is down (goal: under 1% of a core) and how each job's history grows meanwhile.
// start: the real jobwarden program exec'd with the jobs pending, timed from its exec to the
// first job at the receiver and to that delivery stored (goal: under 0.5 s for 10,000 jobs).
// lpd: Debian's BSD lpd, started privately by jobwarden/tests/lpd/private_lpd.sh (root only);
// both sides send from reserved ports.
// The jobs are written straight into a private state root, spread over four queues of one
// destination each (four hosts); the task manager runs in a child process with its real LPD
// sessions, so that its peak memory is its own.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_store.h"
#include "bench/peak_memory.h"
#include "bench/release_clock.h"
#include "bench/round_figures.h"
#include "bench/support/store_setup.h"
#include "bench/support/timed_store.h"
#include "jobwarden/app/session_factory.h"
#include "jobwarden/app/task_manager.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "jobwarden/library_thread/store_thread.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/local_message_queue.h"
#include "platform/files/private_copy.h"
#include "platform/identity/credentials.h"
#include "platform/ipc/registered_message.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"
#include "testing/loopback_listener.h"
#include "testing/private_cupsd.h"

namespace {

using bench::create;
using bench::fail;
using bench::hex8;

namespace fs = std::filesystem;
namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHosts = 4;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int listener(std::uint16_t& port) {
  const int fd = platform::testing::listen_on_loopback(port, 128);
  if (fd < 0) fail("listen");
  return fd;
}

// Reads and drops `count` bytes; false when the peer went first.
bool drain(int fd, std::uint64_t count, std::vector<char>& buffer) {
  while (count > 0) {
    const ssize_t got = ::recv(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), count), 0);
    if (got <= 0) return false;
    count -= static_cast<std::uint64_t>(got);
  }
  return true;
}

bool read_line(int fd, std::string& line) {
  line.clear();
  char c;
  while (::recv(fd, &c, 1, 0) == 1) {
    line += c;
    if (c == '\n') return true;
  }
  return false;
}

// The acknowledging receiver: answers every step with a zero byte, keeps nothing, and reads
// 1 MiB at a time, as a print server reading into a large buffer does.
class Sink {
  static constexpr std::size_t kReadSize = 1 << 20;

 public:
  explicit Sink(bool plain) : plain_(plain) {
    fd_ = listener(port_);
    thread_ = std::thread([this] { accept_loop(); });
  }
  ~Sink() {
    stop_ = true;
    thread_.join();
    for (auto& t : workers_) t.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  std::uint64_t jobs() const { return jobs_; }
  std::uint64_t bytes() const { return bytes_; }
  // When the first job since the last call came in whole; nothing yet.
  std::optional<Clock::time_point> first_job() const {
    const Clock::rep at = first_job_at_;
    if (at == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(at));
  }
  void forget_first_job() { first_job_at_ = 0; }
  // The last connection as this receiver saw it: from its accept to the last byte of its files
  // (of the stream for the plain copy). The same span for both sides of the large send, whatever
  // each does before it connects.
  Clock::duration last_span() const { return Clock::duration(last_byte_at_ - accepted_at_); }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      accepted_at_ = Clock::now().time_since_epoch().count();
      // Each answer goes out at once, as a print server's does.
      const int on = 1;
      if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      if (fd >= 0)
        workers_.emplace_back([this, fd] {
          plain_ ? receive_plain(fd) : converse(fd);
          ::close(fd);
        });
    }
  }
  void receive_plain(int fd) {
    std::vector<char> buffer(kReadSize);
    ssize_t got;
    while ((got = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0) {
      last_byte_at_ = Clock::now().time_since_epoch().count();
      bytes_ += static_cast<std::uint64_t>(got);
    }
  }
  void converse(int fd) {
    std::vector<char> buffer(kReadSize);
    const char zero = 0;
    std::string line;
    if (!read_line(fd, line) || ::send(fd, &zero, 1, MSG_NOSIGNAL) != 1) return;
    for (int file = 0; file < 2; ++file) {
      if (!read_line(fd, line) || ::send(fd, &zero, 1, MSG_NOSIGNAL) != 1) return;
      const std::uint64_t size = std::strtoull(line.c_str() + 1, nullptr, 10);
      if (!drain(fd, size + 1, buffer)) return;
      last_byte_at_ = Clock::now().time_since_epoch().count();
      if (::send(fd, &zero, 1, MSG_NOSIGNAL) != 1) return;
      bytes_ += size;
    }
    ++jobs_;
    Clock::rep none = 0;
    first_job_at_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    drain(fd, ~0ull, buffer);  // until the client closes
  }

  bool plain_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> jobs_{0}, bytes_{0};
  std::atomic<Clock::rep> first_job_at_{0};
  std::atomic<Clock::rep> accepted_at_{0}, last_byte_at_{0};
  std::thread thread_;
  std::vector<std::thread> workers_;
};

void set_up(const fs::path& root, std::uint32_t jobs, std::uint64_t bytes, std::uint16_t port, bool reserved) {
  fs::create_directories(root / "install" / "Spool");
  bench::store_install(root / "install");
  bench::store_protocol(1, 515);
  for (std::uint32_t h = 1; h <= kHosts; ++h) {
    bench::store_host(h, {.address = "127.0.0.1"});
    bench::store_destination(h, {.host = h,
                                 .port = port,
                                 .options = std::string("LPDAN_queue_name=lp;LPDAN_print_format=preformatted") +
                                            (reserved ? ";LPDAN_relax_af_inet=no" : "")});
    bench::store_queue(0x100 + h, {.destinations = hex8(h)});
  }
  const std::string block(std::min<std::uint64_t>(bytes, 1 << 20), 'p');
  const auto file_of = [&](std::uint32_t j) { return root / "install" / "Spool" / ("KQP" + std::to_string(j)); };
  for (std::uint32_t j = 0; j < jobs; ++j) {
    std::ofstream out(file_of(j), std::ios::binary);
    for (std::uint64_t left = bytes; left > 0; left -= std::min<std::uint64_t>(left, block.size()))
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size())));
  }
  // The copies are on the disk before their jobs are stored, as the library leaves them: a
  // large copy still being written back would slow whichever side read it first.
  const int spool = ::open((root / "install" / "Spool").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (spool < 0 || ::syncfs(spool) != 0) fail("sync the spool copies");
  ::close(spool);
  const std::uint32_t now = bench::now_seconds();
  bench::store_jobs_together([&](const reg::RegKey& jobs_key) {
    for (std::uint32_t j = 0; j < jobs; ++j)
      bench::store_job(jobs_key, 0x10000000 + j,
                       {.name = "document" + std::to_string(j),
                        .submitted = now,
                        .queue = 0x101 + j % kHosts,
                        .user = "bench",
                        .workstation = "ws1",
                        .temp_file = file_of(j).string()});
  });
}

// The task manager's sessions with the end of a delivery never held back: each host then waits
// for its delivered job to be stored before it starts the next (the comparison without the
// overlap, LPD_BENCH_COMPARE_HELD=1).
class HostsHeldForTheStore final : public jobwarden::SessionFactory {
 public:
  std::unique_ptr<jobwarden::CSession> create(std::uint32_t protocol, jobwarden::CTmBinding& binding,
                                              jobwarden::SessionLink link) override {
    return inner_.create(protocol, binding, std::move(link));
  }
  void ContinueJob(std::uint64_t status, std::uint64_t record_token, pid_t sender) override {
    inner_.ContinueJob(status, record_token, sender);
  }

 private:
  jobwarden::ProtocolSessions inner_;
};

int serve(std::uint32_t jobs, std::uint64_t bytes, bool hosts_held) {
  qsaInitialize(QSA_API_VERSION);
  std::error_code ec;
  auto loop = platform::eventloop::EventLoop::create(ec);
  auto queue = platform::eventloop::LocalMessageQueue::create(ec);
  (void)loop->set_message_source(queue.get());
  // The program's own message queue lives in the user's runtime folder, where the status
  // announcements look for windows: made here as well, so that they find what they find there.
  const auto runtime_folder = platform::ipc::RuntimeFolder::open(::geteuid(), true, ec);
  if (!runtime_folder) fail("the runtime folder");
  jobwarden::SpoolcoreStore library;
  jobwarden::TimedStore library_time(library);  // the store thread's time in the library
  std::optional<jobwarden::StoreThread> store_thread;
  store_thread.emplace(library_time, [] {});
  jobwarden::TimedStore loop_time(*store_thread);  // the loop's time waiting for the store
  bench::ReleaseClock releases(loop_time);
  jobwarden::ProtocolSessions pipelined;
  HostsHeldForTheStore held;
  jobwarden::SessionFactory& sessions = hosts_held ? static_cast<jobwarden::SessionFactory&>(held) : pipelined;
  auto post = [&queue](std::uint32_t m, std::uint64_t w, std::uint64_t l) {
    queue->post(m, w, l);
    return true;
  };
  std::optional<jobwarden::CTaskManagerApp> app;
  app.emplace(jobwarden::CTaskManagerApp::Services{
      *loop, releases, sessions, post, platform::ipc::register_message("QSA_TM_MESSAGE"), nullptr, {}});
  loop->set_message_handler([&app](const platform::ipc::Message& m) { (void)app->DispatchThreadMessage(m); });
  const auto start = Clock::now();
  (void)app->FetchAllJobs();  // it reports a failed read itself
  app->RunScheduler();
  loop->run();
  app->exit_steps();
  store_thread->drain();
  const auto drained = Clock::now();
  const double sent_ms = ms(releases.last_release - start);
  // The last delivered job counts as delivered once its entries are stored.
  const double durable_ms = ms(loop_time.last_confirmation() - start);
  // The parent sets its anchor against this.
  std::ofstream(fs::path(std::getenv("PELLANOR_ROOT")) / "durable_ms") << durable_ms << "\n" << sent_ms << "\n";
  std::printf("jobs printed                  %llu of %u, %llu bytes each\n",
              static_cast<unsigned long long>(releases.released), jobs, static_cast<unsigned long long>(bytes));
  std::printf("last job ended                %.1f ms after start: %.0f jobs/s, %.1f MiB/s\n", sent_ms,
              jobs / (sent_ms / 1000), jobs * static_cast<double>(bytes) / (1 << 20) / (sent_ms / 1000));
  std::printf("last delivery stored          %.1f ms after start\n", durable_ms);
  std::printf("every entry stored            %.1f ms after start (%llu status entries; 2 s idle before the end)\n",
              ms(drained - start), static_cast<unsigned long long>(releases.writes));
  std::printf("status writes in the library  %.1f ms in all (%.3f ms each)\n", ms(library_time.writes().total),
              ms(library_time.writes().total) / std::max<std::uint64_t>(1, library_time.writes().calls));
  std::printf("runs of writes made together  %.1f ms in %llu runs (their writes and one flush each)\n",
              ms(library_time.together().total), static_cast<unsigned long long>(library_time.together().calls));
  std::printf("loop waiting for the store    %.1f ms (only the idle end waits)\n", ms(loop_time.flushes().total));
  std::printf("loop asking for job numbers    %.1f ms in %llu asks, longest %.2f ms (the other sessions' were ready)\n",
              ms(loop_time.job_numbers().total), static_cast<unsigned long long>(loop_time.job_numbers().calls),
              ms(loop_time.job_numbers().longest));
  std::printf(
      "deliveries being stored       %.1f ms in all, %llu times, longest %.1f ms (the host's next session\n"
      "                              runs meanwhile; only the byte that ends its delivery waits for it)\n",
      ms(loop_time.confirmations().total), static_cast<unsigned long long>(loop_time.confirmations().calls),
      ms(loop_time.confirmations().longest));
  std::printf("peak resident memory          %.1f MiB\n", bench::peak_megabytes());
  app.reset();
  store_thread.reset();
  qsaDeInitialize();
  return releases.released == jobs ? 0 : 1;
}

// A plain loopback TCP copy of one job's bytes, for comparison: its time from before the
// connect, and the receiver's span.
struct PlainCopy {
  double whole_ms = 0;
  double at_receiver_ms = 0;
};

PlainCopy plain_copy(const fs::path& file) {
  Sink sink(true);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(sink.port());
  const auto start = Clock::now();
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  const auto size = fs::file_size(file);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    for (std::streamsize at = 0; at < in.gcount();)
      at += ::send(fd, buffer.data() + at, in.gcount() - at, MSG_NOSIGNAL);
  }
  ::close(fd);
  while (sink.bytes() < size) std::this_thread::sleep_for(std::chrono::microseconds(100));
  const double whole = ms(Clock::now() - start);
  return {whole, ms(sink.last_span())};
}

constexpr const char* kCupsLpdBackend = "/usr/lib/cups/backend/lpd";

// Runs CUPS's lpd backend for one spool file, as CUPS does; false when it failed.
bool cups_backend(const std::string& uri, const fs::path& file, std::uint32_t job) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 3, "/dev/null", O_WRONLY, 0);  // back channel
  posix_spawn_file_actions_addopen(&actions, 4, "/dev/null", O_RDWR, 0);    // side channel
  const std::string device = "DEVICE_URI=" + uri;
  const std::string id = std::to_string(job);
  const std::string name = file.string();
  const char* argv[] = {uri.c_str(), id.c_str(), "bench", "document", "1", "", name.c_str(), nullptr};
  const char* envp[] = {device.c_str(), "PRINTER=bench", "CONTENT_TYPE=application/octet-stream", "PATH=/usr/bin:/bin",
                        nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, kCupsLpdBackend, &actions, nullptr, const_cast<char* const*>(argv),
                                  const_cast<char* const*>(envp));
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The anchor for many jobs: the backend once per job, in one stream per host.
double cups_anchor_ms(const fs::path& spool, const std::string& uri, std::uint32_t jobs, std::uint32_t& failed) {
  std::atomic<std::uint32_t> failures{0};
  std::vector<std::thread> streams;
  const auto start = Clock::now();
  for (std::uint32_t stream = 0; stream < kHosts; ++stream) {
    streams.emplace_back([&, stream] {
      for (std::uint32_t j = stream; j < jobs; j += kHosts)
        if (!cups_backend(uri, spool / ("KQP" + std::to_string(j)), j + 1)) ++failures;
    });
  }
  for (auto& stream : streams) stream.join();
  failed = failures;
  return ms(Clock::now() - start);
}

// The spool copy the library makes of a submitted file, and a plain `cp` with one sync of the
// copy after it, for comparison: each made twice, in the order A B B A, as the disk writes
// more slowly after a large write; both in ms for one copy.
std::pair<double, double> spool_copy_ms(const fs::path& file, const fs::path& folder) {
  auto library = [&] {
    std::error_code ec;
    const auto start = Clock::now();
    auto copy = platform::files::copy_to_private_file(file, folder, "KQP", std::nullopt, ec);
    const double spent = ms(Clock::now() - start);
    if (!copy) fail("spool copy");
    fs::remove(*copy, ec);
    return spent;
  };
  auto cp = [&] {
    const fs::path plain = folder / "plain-copy";
    const auto start = Clock::now();
    if (std::system(("cp " + file.string() + " " + plain.string() + " && sync " + plain.string()).c_str()) != 0)
      fail("cp");
    const double spent = ms(Clock::now() - start);
    std::error_code ec;
    fs::remove(plain, ec);
    return spent;
  };
  ::sync();
  const double spool = library();
  const double plain = cp() + cp();
  return {(spool + library()) / 2, plain / 2};
}

// Processor seconds the process has used so far.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The most entries one job's history holds, and all of them together.
std::pair<std::uint32_t, std::uint64_t> history_sizes(std::uint32_t jobs) {
  std::uint32_t most = 0;
  std::uint64_t all = 0;
  for (std::uint32_t j = 0; j < jobs; ++j) {
    const spoolcore::RecordBuffer history = spoolcore::fetch_records_for(qsaGetJobStatus, 0x10000000 + j);
    const auto count = static_cast<std::uint32_t>(history.records<JobStatusEntry>().size());
    most = std::max(most, count);
    all += count;
  }
  return {most, all};
}

// A printer that is down: the task manager's time and the histories over two spans.
void watch_outage(pid_t pid, std::uint32_t jobs) {
  qsaInitialize(QSA_API_VERSION);
  constexpr int kSettle = 15, kSpan = 30;
  std::this_thread::sleep_for(std::chrono::seconds(kSettle));
  auto [most_before, all_before] = history_sizes(jobs);
  const double cpu_before = cpu_seconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(kSpan));
  const double cpu_after = cpu_seconds(pid);
  auto [most_after, all_after] = history_sizes(jobs);
  std::printf(
      "after %2d s of refusals         history: at most %u entries a job, %llu in all; %.2f s of processor so far\n",
      kSettle, most_before, static_cast<unsigned long long>(all_before), cpu_before);
  std::printf("after %2d s more                history: at most %u entries a job, %llu in all (%lld more)\n", kSpan,
              most_after, static_cast<unsigned long long>(all_after),
              static_cast<long long>(all_after) - static_cast<long long>(all_before));
  std::printf("processor while down           %.2f%% of a core over those %d s (goal: under 1%%)\n",
              100.0 * (cpu_after - cpu_before) / kSpan, kSpan);
  qsaDeInitialize();
}

// Runs this program again with `arguments` and the state root, and `meanwhile` while it runs;
// its exit code.
int run_self(const std::vector<std::string>& arguments, const fs::path& state,
             const std::function<void(pid_t)>& meanwhile = {}) {
  std::error_code ec;
  platform::process::SpawnOptions options;
  options.argv = {fs::canonical("/proc/self/exe").string()};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = platform::identity::current_credentials(ec)->environment;
  options.environment.push_back("PELLANOR_ROOT=" + state.string());
  auto child = platform::process::spawn(options, ec);
  if (!child) return 1;
  if (meanwhile) meanwhile(child->pid());
  auto status = child->wait(ec);
  return status ? status->code : 1;
}

// One run of the task manager over a fresh state root; false when a job was not printed.
struct OursRun {
  bool printed = false;
  double durable_ms = 0;  // to the last delivery stored
  double sent_ms = 0;     // to the last job sent
};

// The jobs in a fresh state root, spread over four queues of one destination each.
void set_up_round(const fs::path& state, std::uint32_t jobs, std::uint64_t bytes, std::uint16_t port, bool reserved) {
  if (run_self({"--set-up", state.string(), std::to_string(jobs), std::to_string(bytes), std::to_string(port),
                reserved ? "1" : "0"},
               state) != 0)
    fail("the jobs");
}

OursRun run_ours(const fs::path& state, std::uint32_t jobs, std::uint64_t bytes, bool down, bool hosts_held = false) {
  std::fflush(stdout);
  std::function<void(pid_t)> watch;
  if (down)
    watch = [&](pid_t pid) {
      ::setenv("PELLANOR_ROOT", state.c_str(), 1);
      watch_outage(pid, jobs);
      ::kill(pid, SIGKILL);
    };
  OursRun run;
  run.printed = run_self({"--serve", std::to_string(jobs), std::to_string(bytes), hosts_held ? "held" : "pipelined"},
                         state, watch) == 0;
  std::ifstream(state / "durable_ms") >> run.durable_ms >> run.sent_ms;
  // No delivery waited for the store (none was confirmed): the last one sent stands for it.
  if (run.durable_ms <= 0) {
    std::printf("no delivery confirmed          the last job sent stands for the last stored\n");
    run.durable_ms = run.sent_ms;
  }
  return run;
}

// The first jobs of the four hosts, one of which is delivered first: Printed and stored (read
// from the hive by another process, so durable).
bool first_job_printed(std::uint32_t jobs) {
  for (std::uint32_t j = 0; j < std::min(jobs, kHosts); ++j) {
    reg::RegKey key;
    std::uint32_t status = 0;
    if (reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, 0x10000000 + j), reg::Access::Read,
                      key) == reg::Status::Ok &&
        key.get_dword("CompletionStatus", status) == reg::Status::Ok &&
        (status & QSA_JOB_STATE_MASK) == static_cast<std::uint32_t>(JobState::Printed))
      return true;
  }
  return false;
}

// In a process of its own, as the hive of each round is another: waits until the first job is
// Printed, and leaves the time in the state root; 1 when none was within 30 s.
int watch_first_printed(std::uint32_t jobs) {
  const auto start = Clock::now();
  while (!first_job_printed(jobs)) {
    if (Clock::now() - start > std::chrono::seconds(30)) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::ofstream(fs::path(std::getenv("PELLANOR_ROOT")) / "printed_at")
      << Clock::now().time_since_epoch().count() << "\n";
  return 0;
}

struct StartRun {
  double first_data_ms = 0;     // from exec to the receiver having the first job whole
  double first_printed_ms = 0;  // from exec to the first Printed state stored
};

// The real task manager exec'd over a state root that holds `jobs` pending, as the library
// starts it; killed once its first delivery is stored. Nothing when none came in 30 s.
std::optional<StartRun> run_start(const fs::path& state, std::uint32_t jobs, Sink& sink) {
  sink.forget_first_job();
  std::error_code ec;
  platform::process::SpawnOptions options;
  options.argv = {(fs::canonical("/proc/self/exe").parent_path() / "jobwarden").string()};
  options.environment = platform::identity::current_credentials(ec)->environment;
  options.environment.push_back("PELLANOR_ROOT=" + state.string());
  options.working_dir = state / "install";
  std::fflush(stdout);
  const auto start = Clock::now();
  auto child = platform::process::spawn(options, ec);
  if (!child) fail("jobwarden");
  std::optional<StartRun> run;
  if (run_self({"--watch-printed", std::to_string(jobs)}, state) == 0) {
    Clock::rep at = 0;
    std::ifstream(state / "printed_at") >> at;
    if (const auto first = sink.first_job())
      run = StartRun{ms(*first - start), ms(Clock::time_point(Clock::duration(at)) - start)};
  }
  (void)child->kill(SIGKILL);  // the round is over whether or not it still ran
  (void)child->wait(ec);
  return run;
}

// Start-up with many jobs pending: each round a fresh state root, the real task manager
// exec'd, timed to its first delivery.
int start_rounds(const fs::path& root, std::uint32_t jobs, std::uint64_t bytes, int rounds, Sink& sink) {
  std::vector<double> data_ms, printed_ms;
  int code = 0;
  for (int round = 0; round < rounds; ++round) {
    const fs::path state = root / ("state" + std::to_string(round));
    set_up_round(state, jobs, bytes, sink.port(), false);
    const std::optional<StartRun> run = run_start(state, jobs, sink);
    if (run) {
      data_ms.push_back(run->first_data_ms);
      printed_ms.push_back(run->first_printed_ms);
      std::printf("round %d                       first job received %.1f ms after exec, its Printed stored %.1f ms\n",
                  round + 1, run->first_data_ms, run->first_printed_ms);
    } else {
      std::printf("round %d                       no delivery within 30 s\n", round + 1);
      code = 1;
    }
    std::error_code ec;
    fs::remove_all(state, ec);
  }
  std::printf("load average after            %s\n", bench::load_average().c_str());
  bench::print_spread("exec to first job received", data_ms, " ms");
  bench::print_spread("exec to first delivery stored", printed_ms, " ms (goal: under 500 ms for 10,000 pending)");
  return code;
}

// Empties the private BSD lpd's queue, which holds every job it took (its printing is stopped):
// each side meets an empty queue, as lpd scans the queue for each job it takes and the names
// of the last run's jobs (cfA001 and on) would meet the same names again.
void empty_lpd_queue(const fs::path& root) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "lpd" / "spool" / "lp", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("cf") || name.starts_with("df") || name.starts_with("tf")) fs::remove(entry.path(), ec);
  }
}

// The jobs the private BSD lpd holds (their control files).
std::uint32_t lpd_queue_jobs(const fs::path& root) {
  std::uint32_t count = 0;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "lpd" / "spool" / "lp", ec))
    if (entry.path().filename().string().starts_with("cf")) ++count;
  return count;
}

// The whole CUPS road: a private cupsd with four raw queues, each printing with CUPS's lpd
// backend to the same receiver. The jobs are queued while the printers are stopped; the time
// runs from starting them to the scheduler having no job left.
class CupsRoad {
 public:
  bool start(std::uint16_t port, std::string& error) {
    if (!cupsd_.start({{"lpd", kCupsLpdBackend}}, {}, error, platform::testing::Administration::AnyLocalUser,
                      "LogLevel warn\nMaxJobs 0\nPreserveJobHistory No\n"))
      return false;
    const std::string uri = "lpd://127.0.0.1:" + std::to_string(port) + "/lp?reserve=none";
    for (std::uint32_t h = 0; h < kHosts; ++h) {
      const auto made = cupsd_.client({"lpadmin", "-p", queue(h), "-E", "-v", uri});
      if (made.code != 0) {
        error = "lpadmin: " + made.output;
        return false;
      }
    }
    return true;
  }

  // ms from starting the printers to the last job done; nothing when the jobs did not drain.
  std::optional<double> drain_ms(const fs::path& spool, std::uint32_t jobs) {
    for (std::uint32_t h = 0; h < kHosts; ++h) cupsd_.client({"cupsdisable", queue(h)});
    std::atomic<std::uint32_t> refused{0};
    std::vector<std::thread> submitters;
    for (std::uint32_t h = 0; h < kHosts; ++h)
      submitters.emplace_back([&, h] {
        for (std::uint32_t j = h; j < jobs; j += kHosts)
          if (cupsd_.client({"lp", "-d", queue(h), "-o", "raw", (spool / ("KQP" + std::to_string(j))).string()}).code !=
              0)
            ++refused;
      });
    for (auto& submitter : submitters) submitter.join();
    if (refused > 0) return std::nullopt;
    const auto start = Clock::now();
    for (std::uint32_t h = 0; h < kHosts; ++h) cupsd_.client({"cupsenable", queue(h)});
    while (!cupsd_.client({"lpstat", "-W", "not-completed", "-o"}).output.empty()) {
      if (Clock::now() - start > std::chrono::minutes(2)) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ms(Clock::now() - start);
  }

 private:
  static std::string queue(std::uint32_t h) { return "raw" + std::to_string(h); }
  platform::testing::PrivateCupsd cupsd_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--serve")
    return serve(std::stoul(argv[2]), std::stoull(argv[3]), argc > 4 && std::string(argv[4]) == "held");
  if (argc > 2 && std::string(argv[1]) == "--watch-printed") return watch_first_printed(std::stoul(argv[2]));
  if (argc > 6 && std::string(argv[1]) == "--set-up") {
    set_up(argv[2], std::stoul(argv[3]), std::stoull(argv[4]), static_cast<std::uint16_t>(std::stoul(argv[5])),
           std::string(argv[6]) == "1");
    return 0;
  }
  const std::uint32_t jobs = argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 1000;
  const std::uint64_t bytes = argc > 2 ? std::stoull(argv[2]) : 10240;
  const std::string mode = argc > 3 ? argv[3] : "sink";
  const bool real_lpd = mode == "lpd";
  const bool down = mode == "down";
  const bool alone = mode == "alone";
  const int rounds = down ? 1 : argc > 4 ? std::max(1, std::stoi(argv[4])) : 3;
  const fs::path root = fs::temp_directory_path() / ("lpd-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  fs::permissions(root, fs::perms(0755));
  std::optional<Sink> sink;
  std::uint16_t port = 0;
  pid_t lpd_pid = 0;
  if (real_lpd) {
    std::uint16_t probe_port = 0;
    ::close(listener(probe_port));
    port = probe_port;
    const std::string script = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path().parent_path() /
                               "jobwarden/tests/lpd/private_lpd.sh";
    if (std::system(("/bin/sh " + script + " " + (root / "lpd").string() + " " + std::to_string(port)).c_str()) != 0)
      fail("the private lpd did not start");
    for (int i = 0; i < 200 && lpd_pid == 0; ++i) {
      std::ifstream(root / "lpd" / "run" / "lpd.pid") >> lpd_pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else if (down) {
    ::close(listener(port));  // a port nobody listens on
  } else {
    sink.emplace(false);
    port = sink->port();
  }
  std::printf("receiver                      %s, %u jobs over %u hosts, %d rounds\n",
              real_lpd ? "BSD lpd (private)"
              : down   ? "none (refused)"
                       : "in-process, acknowledges only",
              jobs, kHosts, rounds);
  std::printf("load average before           %s\n", bench::load_average().c_str());
  if (mode == "start") {
    const int code = start_rounds(root, jobs, bytes, rounds, *sink);
    sink.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    return code;
  }
  // The anchors: CUPS's lpd backend against the same receiver (from reserved ports too when
  // the receiver is the BSD lpd), and for many jobs to the sink the whole CUPS road.
  const bool backend_anchor = jobs > 1 && !down && !alone && fs::exists(kCupsLpdBackend);
  std::optional<CupsRoad> cups_road;
  if (backend_anchor && sink && ::geteuid() == 0) {
    std::string error;
    cups_road.emplace();
    if (!cups_road->start(port, error)) {
      std::printf("whole CUPS road               not measured: %s\n", error.c_str());
      cups_road.reset();
    }
  }
  // From the BSD lpd's reserved ports the backend takes any of them (1023 downwards): the
  // eleven of RFC 1179 would leave it waiting out their TIME_WAIT and failing most jobs.
  const std::string backend_uri =
      "lpd://127.0.0.1:" + std::to_string(port) + "/lp?reserve=" + (real_lpd ? "any" : "none");

  std::vector<double> ours_ms, held_ms, held_ratio, backend_ms, road_ms, backend_ratio, road_ratio, speed_ratio,
      receiver_ratio;
  const bool compare_held = std::getenv("LPD_BENCH_COMPARE_HELD") != nullptr && jobs > 1 && !down && !real_lpd;
  int code = 0;
  for (int round = 0; round < rounds; ++round) {
    const fs::path state = root / ("state" + std::to_string(round));
    const fs::path spool = state / "install" / "Spool";
    OursRun ours;
    double ours_at_receiver = 0, backend = 0;
    PlainCopy plain;
    std::optional<double> road;
    set_up_round(state, jobs, bytes, port, real_lpd);
    OursRun ours_held;
    auto run_held = [&] {
      const fs::path again = root / ("held" + std::to_string(round));
      set_up_round(again, jobs, bytes, port, real_lpd);
      ours_held = run_ours(again, jobs, bytes, down, true);
      std::error_code ec;
      fs::remove_all(again, ec);
    };
    auto run_subject = [&] {
      if (real_lpd) empty_lpd_queue(root);
      // Held and pipelined take turns going first.
      if (compare_held && round % 2 == 1) run_held();
      ours = run_ours(state, jobs, bytes, down);
      if (sink) ours_at_receiver = ms(sink->last_span());
      // A job the server refused is released too (as failed): count what the server holds.
      if (real_lpd && lpd_queue_jobs(root) != jobs) {
        std::printf("BSD lpd                       holds %u of the jobs\n", lpd_queue_jobs(root));
        ours.printed = false;
      }
      if (!ours.printed) code = 1;
      if (compare_held && round % 2 == 0) run_held();
    };
    auto run_anchors = [&] {
      if (real_lpd) empty_lpd_queue(root);
      if (jobs == 1 && !down) plain = plain_copy(spool / "KQP0");
      if (backend_anchor) {
        std::uint32_t failed = 0;
        backend = cups_anchor_ms(spool, backend_uri, jobs, failed);
        if (failed > 0) std::printf("CUPS lpd backend              %u of the jobs failed\n", failed);
      }
      if (cups_road) road = cups_road->drain_ms(spool, jobs);
    };
    // The anchors send the same spool copies; which of the two goes first alternates from
    // round to round, so that neither always meets a warmer or busier machine.
    // Against the BSD lpd both sides send from reserved ports, which stay in TIME_WAIT for a
    // minute after each connection: the second half of a round waits that out.
    auto ports_rest = [&] {
      if (real_lpd) std::this_thread::sleep_for(std::chrono::seconds(61));
    };
    if (round % 2 == 0) {
      run_subject();
      ports_rest();
      run_anchors();
    } else {
      run_anchors();
      ports_rest();
      run_subject();
    }
    if (round + 1 < rounds) ports_rest();
    if (jobs == 1 && !down) {
      speed_ratio.push_back(plain.whole_ms / ours.sent_ms);
      receiver_ratio.push_back(plain.at_receiver_ms / ours_at_receiver);
      std::printf(
          "round %d                       sent in %.1f ms, plain copy %.1f ms: %.2fx its speed; at the receiver\n"
          "                              (connect to last byte) %.1f ms and %.1f ms: %.2fx\n",
          round + 1, ours.sent_ms, plain.whole_ms, plain.whole_ms / ours.sent_ms, ours_at_receiver,
          plain.at_receiver_ms, plain.at_receiver_ms / ours_at_receiver);
    } else if (!down) {
      ours_ms.push_back(ours.durable_ms);
      std::printf("round %d                       ours %.1f ms", round + 1, ours.durable_ms);
      if (compare_held) {
        held_ms.push_back(ours_held.durable_ms);
        held_ratio.push_back(ours.durable_ms / ours_held.durable_ms);
        std::printf(", hosts held for the store %.1f ms (%.2fx)", ours_held.durable_ms,
                    ours.durable_ms / ours_held.durable_ms);
      }
      if (backend_anchor) {
        backend_ms.push_back(backend);
        backend_ratio.push_back(ours.durable_ms / backend);
        std::printf(", CUPS lpd backend %.1f ms (%.2fx)", backend, ours.durable_ms / backend);
      }
      if (road) {
        road_ms.push_back(*road);
        road_ratio.push_back(ours.durable_ms / *road);
        std::printf(", whole CUPS road %.1f ms (%.2fx)", *road, ours.durable_ms / *road);
      } else if (cups_road) {
        std::printf(", whole CUPS road did not drain");
      }
      std::printf("\n");
    }
    std::fflush(stdout);
    if (jobs == 1 && round == rounds - 1) {
      const auto [spool_ms, cp_ms] = spool_copy_ms(spool / "KQP0", spool);
      std::printf(
          "spool copy                    %.1f ms (cp and one sync of the copy: %.1f ms): %.2fx the cp's speed\n"
          "                              (goal: the disk's speed, about 1x)\n",
          spool_ms, cp_ms, cp_ms / spool_ms);
    }
    std::error_code ec;
    fs::remove_all(state, ec);
  }

  std::printf("load average after            %s\n", bench::load_average().c_str());
  if (jobs == 1 && !down) {
    bench::print_spread("speed against a plain copy", speed_ratio, "x, from the task manager's start");
    bench::print_spread("the same at the receiver", receiver_ratio, "x (goal: at least 0.9x)");
  } else if (!down) {
    bench::print_spread("ours, last delivery stored", ours_ms, " ms");
    if (!held_ms.empty()) {
      bench::print_spread("hosts held for the store", held_ms, " ms");
      bench::print_spread("ratio to hosts held", held_ratio, "x (the overlap of each delivery's flush)");
    }
    if (!backend_ms.empty()) {
      bench::print_spread(real_lpd ? "CUPS lpd backend, reserved" : "CUPS lpd backend, 4 streams", backend_ms, " ms");
      bench::print_spread("ratio to the backend", backend_ratio,
                          real_lpd      ? "x (goal: at most 0.3x for 500 jobs)"
                          : jobs > 1000 ? "x (goal: at most 0.25x for 4 x 1,000 jobs)"
                                        : "x (goal: at most 0.2x for 1,000 jobs)");
    }
    if (!road_ms.empty()) {
      bench::print_spread("whole CUPS road", road_ms, " ms");
      bench::print_spread("ratio to the whole road", road_ratio, "x (goal: at most 0.1x)");
    }
  }
  if (lpd_pid > 0) ::kill(lpd_pid, SIGTERM);
  sink.reset();
  std::error_code ec;
  fs::remove_all(root, ec);
  return code;
}
