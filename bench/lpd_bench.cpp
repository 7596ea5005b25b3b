// jobwarden sending real LPD jobs over loopback: the wall time and jobs per second for many
// small jobs over four hosts, the throughput of one large job against a plain loopback copy of
// the same bytes (measured in the same run), and the task manager's peak memory.
//
//   lpd_bench [jobs] [bytes] [sink|lpd|down]
//
// Its anchors run in the same run against the same receiver: for many jobs, CUPS's own `lpd`
// backend run once per job in four parallel streams, as CUPS runs it (device URI in
// DEVICE_URI and argv[0], the file as argument, descriptors 3 and 4 for the back and side
// channels); for one job, a plain loopback copy in 1 MiB writes. Each prints its ratio and goal.
//
// sink (the default): an in-process receiver that only acknowledges (a thread per connection).
// down: nothing listens, every connection is refused: the task manager's processor time while
// the printer is down (goal: under 1% of a core) and how each job's history grows meanwhile.
// lpd: Debian's BSD lpd, started privately by jobwarden/tests/lpd/private_lpd.sh (root only).
// The jobs are written straight into a private state root, spread over four queues of one
// destination each (four hosts); the task manager runs in a child process with its real LPD
// sessions, so that its peak memory is its own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <fcntl.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_store.h"
#include "bench/release_clock.h"
#include "jobwarden/app/task_manager.h"
#include "jobwarden/app/session_factory.h"
#include "jobwarden/library_thread/spoolcore_store.h"
#include "jobwarden/library_thread/store_thread.h"
#include "bench/support/timed_store.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/local_message_queue.h"
#include "platform/files/private_copy.h"
#include "platform/identity/credentials.h"
#include "platform/ipc/registered_message.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "testing/loopback_listener.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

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

// The acknowledging receiver: answers every step with a zero byte, keeps nothing.
class Sink {
 public:
  explicit Sink(bool plain) : plain_(plain) {
    fd_ = listener(port_);
    thread_ = std::thread([this] { Accept(); });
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

 private:
  void Accept() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // Each answer goes out at once, as a print server's does.
      const int on = 1;
      if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      if (fd >= 0) workers_.emplace_back([this, fd] {
        plain_ ? Plain(fd) : converse(fd);
        ::close(fd);
      });
    }
  }
  void Plain(int fd) {
    std::vector<char> buffer(1 << 16);
    ssize_t got;
    while ((got = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0) bytes_ += static_cast<std::uint64_t>(got);
  }
  void converse(int fd) {
    std::vector<char> buffer(1 << 16);
    const char zero = 0;
    std::string line;
    if (!read_line(fd, line) || ::send(fd, &zero, 1, MSG_NOSIGNAL) != 1) return;
    for (int file = 0; file < 2; ++file) {
      if (!read_line(fd, line) || ::send(fd, &zero, 1, MSG_NOSIGNAL) != 1) return;
      const std::uint64_t size = std::strtoull(line.c_str() + 1, nullptr, 10);
      if (!drain(fd, size + 1, buffer) || ::send(fd, &zero, 1, MSG_NOSIGNAL) != 1) return;
      bytes_ += size;
    }
    ++jobs_;
    drain(fd, ~0ull, buffer);  // until the client closes
  }

  bool plain_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> jobs_{0}, bytes_{0};
  std::thread thread_;
  std::vector<std::thread> workers_;
};

void set_up(const fs::path& root, std::uint32_t jobs, std::uint64_t bytes, std::uint16_t port, bool reserved) {
  fs::create_directories(root / "install" / "Spool");
  create(reg::RootKey::LocalMachine, "").set_string(keys::kTargetDir, (root / "install").string());
  create(reg::RootKey::LocalMachine, "\\Protocols\\00000001").set_dword(keys::kPort, 515);
  for (std::uint32_t h = 1; h <= kHosts; ++h) {
    reg::RegKey host = create(reg::RootKey::CurrentUser, "\\Hosts\\" + hex8(h));
    host.set_string(keys::kAddress, "127.0.0.1");
    host.set_dword(keys::kTimeout, 30);
    reg::RegKey destination = create(reg::RootKey::CurrentUser, "\\Destinations\\" + hex8(h));
    destination.set_dword(keys::kHost, h);
    destination.set_dword(keys::kProtocol, 1);
    destination.set_dword(keys::kPort, port);
    destination.set_string(keys::kNameValuePairs, std::string("LPDAN_queue_name=lp;LPDAN_print_format=preformatted") +
                                                      (reserved ? ";LPDAN_relax_af_inet=no" : ""));
    reg::RegKey queue = create(reg::RootKey::CurrentUser, "\\Queues\\" + hex8(0x100 + h));
    queue.set_string(keys::kQueueDestinations, hex8(h));
    queue.set_dword(keys::kCopyCount, 1);
  }
  const std::string block(std::min<std::uint64_t>(bytes, 1 << 20), 'p');
  reg::RegKey jobs_key = create(reg::RootKey::CurrentUser, "\\Jobs");
  reg::Transaction transaction(jobs_key);
  const auto now = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  for (std::uint32_t j = 0; j < jobs; ++j) {
    const fs::path file = root / "install" / "Spool" / ("KQP" + std::to_string(j));
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t left = bytes; left > 0; left -= std::min<std::uint64_t>(left, block.size()))
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size())));
    reg::RegKey job;
    if (jobs_key.create(hex8(0x10000000 + j), job) != reg::Status::Ok) fail("job");
    job.set_string("", "document" + std::to_string(j));
    job.set_dword("SubmitTime", now);
    job.set_dword("PrintTime", now);
    job.set_dword("CompletionStatus", 5);
    job.set_dword("QueueID", 0x101 + j % kHosts);
    job.set_string("UserName", "bench");
    job.set_string("HostName", "ws1");
    job.set_string("TempFile", file.string());
  }
  if (transaction.commit() != reg::Status::Ok) fail("jobs commit");
}

int serve(std::uint32_t jobs, std::uint64_t bytes) {
  qsaInitialize(QSA_API_VERSION);
  std::error_code ec;
  auto loop = platform::eventloop::EventLoop::create(ec);
  auto queue = platform::eventloop::LocalMessageQueue::create(ec);
  loop->set_message_source(queue.get());
  jobwarden::SpoolcoreStore library;
  jobwarden::TimedStore library_time(library);  // the store thread's time in the library
  std::optional<jobwarden::StoreThread> store_thread;
  store_thread.emplace(library_time, [] {});
  jobwarden::TimedStore loop_time(*store_thread);  // the loop's time waiting for the store
  bench::ReleaseClock releases(loop_time);
  jobwarden::ProtocolSessions sessions;
  auto post = [&queue](std::uint32_t m, std::uint64_t w, std::uint64_t l) {
    queue->post(m, w, l);
    return true;
  };
  std::optional<jobwarden::CTaskManagerApp> app;
  app.emplace(jobwarden::CTaskManagerApp::Services{*loop, releases, sessions, post,
                                                   platform::ipc::register_message("QSA_TM_MESSAGE"), nullptr, {}});
  loop->set_message_handler([&app](const platform::ipc::Message& m) { app->DispatchThreadMessage(m); });
  const auto start = Clock::now();
  app->FetchAllJobs();
  app->RunScheduler();
  loop->run();
  app->exit_steps();
  store_thread->drain();
  const auto drained = Clock::now();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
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
  std::printf("runs of writes made together  %.1f ms in %llu runs (their writes and one flush each)\n", ms(library_time.together().total),
              static_cast<unsigned long long>(library_time.together().calls));
  std::printf("loop waiting for the store    %.1f ms (only the idle end waits)\n", ms(loop_time.flushes().total));
  std::printf("loop taking LPD job numbers    %.1f ms in %llu sessions, longest %.2f ms (from the store thread)\n",
              ms(loop_time.job_numbers().total), static_cast<unsigned long long>(loop_time.job_numbers().calls),
              ms(loop_time.job_numbers().longest));
  std::printf("hosts held for the store      %.1f ms in all, %llu times, longest %.1f ms (a delivered job is stored\n"
              "                              before its host goes on; the loop serves the others meanwhile)\n",
              ms(loop_time.confirmations().total),
              static_cast<unsigned long long>(loop_time.confirmations().calls), ms(loop_time.confirmations().longest));
  std::printf("peak resident memory          %.1f MiB\n", usage.ru_maxrss / 1024.0);
  app.reset();
  store_thread.reset();
  qsaDeInitialize();
  return releases.released == jobs ? 0 : 1;
}

// A plain loopback TCP copy of one job's bytes, for comparison.
double plain_copy_ms(const fs::path& file) {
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
    for (std::streamsize at = 0; at < in.gcount();) at += ::send(fd, buffer.data() + at, in.gcount() - at, MSG_NOSIGNAL);
  }
  ::close(fd);
  while (sink.bytes() < size) std::this_thread::sleep_for(std::chrono::microseconds(100));
  return ms(Clock::now() - start);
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
double cups_anchor_ms(const fs::path& spool, std::uint32_t jobs, std::uint16_t port, std::uint32_t& failed) {
  const std::string uri = "lpd://127.0.0.1:" + std::to_string(port) + "/lp?reserve=none";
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
  std::printf("after %2d s of refusals         history: at most %u entries a job, %llu in all; %.2f s of processor so far\n",
              kSettle, most_before, static_cast<unsigned long long>(all_before), cpu_before);
  std::printf("after %2d s more                history: at most %u entries a job, %llu in all (%lld more)\n", kSpan,
              most_after, static_cast<unsigned long long>(all_after),
              static_cast<long long>(all_after) - static_cast<long long>(all_before));
  std::printf("processor while down           %.2f%% of a core over those %d s (goal: under 1%%)\n",
              100.0 * (cpu_after - cpu_before) / kSpan, kSpan);
  qsaDeInitialize();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--serve") return serve(std::stoul(argv[2]), std::stoull(argv[3]));
  const std::uint32_t jobs = argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 1000;
  const std::uint64_t bytes = argc > 2 ? std::stoull(argv[2]) : 10240;
  const bool real_lpd = argc > 3 && std::string(argv[3]) == "lpd";
  const bool down = argc > 3 && std::string(argv[3]) == "down";
  const fs::path root = fs::temp_directory_path() / ("lpd-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  fs::permissions(root, fs::perms(0755));
  ::setenv("PELLANOR_ROOT", (root / "state").c_str(), 1);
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
  set_up(root / "state", jobs, bytes, port, real_lpd);
  std::printf("receiver                      %s, %u jobs over %u hosts\n",
              real_lpd ? "BSD lpd (private)" : down ? "none (refused)" : "in-process, acknowledges only", jobs, kHosts);
  std::fflush(stdout);
  std::error_code ec;
  platform::process::SpawnOptions options;
  options.argv = {fs::canonical("/proc/self/exe").string(), "--serve", std::to_string(jobs), std::to_string(bytes)};
  options.environment = platform::identity::current_credentials(ec)->environment;
  options.environment.push_back("PELLANOR_ROOT=" + (root / "state").string());
  const auto start = Clock::now();
  auto child = platform::process::spawn(options, ec);
  int code = 1;
  if (child && down) {
    watch_outage(child->pid(), jobs);
    child->kill(SIGKILL);
  }
  if (child) {
    auto status = child->wait(ec);
    code = status ? status->code : 1;
  }
  const double wall = ms(Clock::now() - start);
  std::printf("task manager process          %.1f ms in all (fetch, send, store, 2 s idle end)\n", wall);
  const fs::path spool = root / "state" / "install" / "Spool";
  double durable_ms = 0, sent_ms = 0;
  std::ifstream(root / "state" / "durable_ms") >> durable_ms >> sent_ms;
  if (jobs == 1) {
    const double plain = plain_copy_ms(spool / "KQP0");
    std::printf("plain loopback copy           %.1f ms for the same bytes in 1 MiB writes\n", plain);
    std::printf("ratio                         sending at %.2fx the plain copy's speed (goal: at least 0.8x)\n",
                plain / sent_ms);
    const auto [spool_ms, cp_ms] = spool_copy_ms(spool / "KQP0", spool);
    std::printf("spool copy                    %.1f ms (cp and one sync of the copy: %.1f ms): %.2fx the cp's speed\n"
                "                              (goal: the disk's speed, about 1x)\n",
                spool_ms, cp_ms, cp_ms / spool_ms);
  } else if (sink && fs::exists(kCupsLpdBackend)) {
    std::uint32_t failed = 0;
    const double anchor = cups_anchor_ms(spool, jobs, port, failed);
    std::printf("CUPS lpd backend, %u streams   %.1f ms for the same jobs and receiver (%u failed)\n", kHosts, anchor,
                failed);
    std::printf("ratio                         %.2fx the backend's time to the last delivery stored (goal: at most %s)\n",
                durable_ms / anchor, jobs > 1000 ? "0.3x for 4 x 1,000 jobs" : "0.25x for 1,000 jobs");
  }
  if (lpd_pid > 0) ::kill(lpd_pid, SIGTERM);
  sink.reset();
  fs::remove_all(root, ec);
  return code;
}
