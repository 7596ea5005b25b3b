// How soon the real jobwarden program ends on SIGTERM (a logout) while many jobs wait for a
// printer that is down, at several moments of its run: while it reads the jobs at its start,
// while it backs off from the host, and right after a new job was submitted.
//
//   jobwarden_end_bench [jobs] [refused|silent]
//
// Sets up a private state root (one queue, one LPD destination on 127.0.0.1, the jobs written
// straight into the registry); "refused" (the default): nothing listens on the destination's
// port; "silent": a listener that never accepts, so each connection is made and nothing is
// ever said. The program is the jobwarden built beside this benchmark, installed in the root. Each moment starts the
// program afresh on the same jobs; after the run the jobs are checked to be all still pending.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_store.h"
#include "bench/support/store_setup.h"
#include "platform/files/unique_fd.h"
#include "platform/identity/credentials.h"
#include "platform/process/spawn.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"

namespace {

using bench::fail;
using bench::hex8;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace reg = platform::registry;

constexpr std::uint32_t kQueue = 0x100;
constexpr std::uint32_t kFirstJob = 0x10000;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A loopback listener: `listening` false gives its port back at once (connections are refused),
// true keeps it listening without ever accepting (connections are made, then nothing is said).
class DownHost {
 public:
  explicit DownHost(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!fd_ || ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      fail("loopback port");
    port_ = ntohs(address.sin_port);
    if (listening ? ::listen(fd_.get(), 4096) != 0 : false) fail("listener");
    if (!listening) fd_.reset();
  }
  std::uint16_t port() const { return port_; }

 private:
  platform::files::UniqueFd fd_;
  std::uint16_t port_ = 0;
};

void set_up(const fs::path& root, std::uint32_t jobs, std::uint16_t port) {
  fs::create_directories(root / "install" / "Spool");
  bench::store_install(root / "install");
  bench::store_protocol(1, 515);
  bench::store_host(11, {.address = "127.0.0.1", .timeout = 3600});
  bench::store_destination(1, {.host = 11, .port = port, .options = "LPDAN_queue_name=lp"});
  bench::store_queue(kQueue, {.destinations = hex8(1)});
  const fs::path file = root / "install" / "Spool" / "doc.ps";
  std::ofstream(file) << "%!PS\n";
  const std::uint32_t now = bench::now_seconds();
  bench::store_jobs_together([&](const reg::RegKey& jobs_key) {
    for (std::uint32_t j = 0; j < jobs; ++j)
      bench::store_job(jobs_key, kFirstJob + j,
                       {.name = "document " + std::to_string(j),
                        .submitted = now,
                        .queue = kQueue,
                        .user = "bench",
                        .workstation = "ws1",
                        .temp_file = file.string()});
  });
}

// A moment to send SIGTERM at: this long after the start, with a new job submitted just before.
struct Moment {
  const char* name;
  std::chrono::milliseconds after;
  bool submit_first = false;
};

struct Ending {
  std::optional<double> first_ms;  // from the first SIGTERM to the exit, when it ended
  int code = -1;
  bool second_signal = false;  // a second SIGTERM was sent after 2 s
  std::optional<double> second_ms;
};

Ending end_at(const fs::path& program, const fs::path& root, const Moment& moment) {
  std::error_code ec;
  platform::process::SpawnOptions options;
  options.argv = {program.string()};
  options.environment = platform::identity::current_credentials(ec)->environment;
  options.working_dir = root / "install";
  auto child = platform::process::spawn(options, ec);
  if (!child) fail("starting jobwarden");
  std::this_thread::sleep_for(moment.after);
  if (moment.submit_first) {
    const fs::path file = root / "new.ps";
    std::ofstream(file) << "%!PS new\n";
    // The submission may fail while the program holds the store for a long run of writes.
    if (qsaAddJobEx(file.c_str(), kQueue, "new.ps") != ResultCode::Success) std::printf("(the submission failed) ");
    std::this_thread::sleep_for(20ms);
  }
  Ending ending;
  const auto asked = Clock::now();
  (void)child->kill(SIGTERM);
  std::optional<platform::process::ExitStatus> status;
  while (!(status = child->try_wait(ec)) && Clock::now() - asked < 60s) {
    if (!ending.second_signal && Clock::now() - asked > 2s) {
      ending.second_signal = true;
      (void)child->kill(SIGTERM);
    }
    std::this_thread::sleep_for(1ms);
  }
  if (!status) {
    (void)child->kill(SIGKILL);
    (void)child->wait(ec);
    return ending;
  }
  ending.first_ms = ms(Clock::now() - asked);
  if (ending.second_signal) ending.second_ms = *ending.first_ms - 2000.0;
  ending.code = status->signal ? 128 + status->signal : status->code;
  return ending;
}

// The jobs set up that are still pending (in no final state): none lost or ended by the runs.
std::size_t pending_of_set_up(std::uint32_t jobs) {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaEnumJobs);
  std::size_t pending = 0;
  for (const JobRecord& record : buffer.records<JobRecord>()) {
    const std::uint32_t state = record.CompletionStatus & QSA_JOB_STATE_MASK;
    const bool final = state == QSA_JOB_PRINTED || state == QSA_JOB_FAILED || state == QSA_JOB_CANCELLED;
    pending += record.Id >= kFirstJob && record.Id < kFirstJob + jobs && !final;
  }
  return pending;
}

double load_average() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t jobs = argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 100000;
  const bool silent = argc > 2 && std::string(argv[2]) == "silent";
  const fs::path program = fs::canonical("/proc/self/exe").parent_path() / "jobwarden";
  if (!fs::exists(program)) fail("jobwarden beside the benchmark");
  const bench::BenchStateRoot root("jobwarden-end-bench");
  const DownHost host(silent);
  const auto setup_start = Clock::now();
  set_up(root.path(), jobs, host.port());
  // Installed, so that a submission finds the program the library starts and wakes.
  const fs::path installed = root.path() / "install" / "jobwarden";
  fs::copy_file(program, installed);
  std::printf("setup        %u jobs for a host that %s, in %.0f ms; load average %.2f\n", jobs,
              silent ? "never answers" : "refuses every connection", ms(Clock::now() - setup_start), load_average());
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) fail("library");
  const std::vector<Moment> moments = {
      {"during the start's read", 100ms},         {"during the start's read", 400ms},
      {"while binding the jobs", 1500ms},         {"backing off", 6000ms},
      {"right after a submission", 6000ms, true},
  };
  double longest = 0;
  for (const Moment& moment : moments) {
    const Ending ending = end_at(installed, root.path(), moment);
    if (!ending.first_ms) {
      std::printf("SIGTERM %5lld ms after the start, %-26s: still running 60 s after it\n",
                  static_cast<long long>(moment.after.count()), moment.name);
      longest = 60000;
      continue;
    }
    longest = std::max(longest, *ending.first_ms);
    std::printf("SIGTERM %5lld ms after the start, %-26s: ended %7.1f ms after it, exit %d%s\n",
                static_cast<long long>(moment.after.count()), moment.name, *ending.first_ms, ending.code,
                ending.second_signal ? " (after a second SIGTERM)" : "");
    std::fflush(stdout);
  }
  std::printf("longest end  %.1f ms (goal: under 1000 ms); load average %.2f\n", longest, load_average());
  std::printf("still pending %zu of the %u jobs set up\n", pending_of_set_up(jobs), jobs);
  qsaDeInitialize();
  return 0;
}
