// The management program's status window with 10,000 jobs in one queue, on Qt's offscreen
// platform: the time from selecting the queue until its first rows are drawn; what the window
// does at the timer's tick after the broadcast of one added job (only the new row), beside a
// full rebuild of the list; a busy printer, whose jobs change state 300 times a second from
// another process as the task manager changes them, with the share of the window's thread
// spent meanwhile; and the peak memory (VmHWM) of a session in which all 10,000 jobs print,
// are deleted and are submitted again. Each but the last two runs ten times; min, median and
// max are reported.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <ctime>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_store.h"
#include "bench/peak_memory.h"
#include "bench/support/store_setup.h"
#include "deskpane/cache/object_manager.h"
#include "deskpane/cache/stored_job_ids.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/status_window.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

constexpr std::uint32_t kJobs = 10000;
constexpr std::uint32_t kQueue = 0x100;
constexpr std::uint32_t kFirstJob = 0x10000000;
constexpr std::uint32_t kStates[] = {QSA_JOB_PRINTED, QSA_JOB_FAILED, QSA_JOB_CANCELLED, QSA_JOB_SUBMITTED};

std::uint32_t next_job = kFirstJob;

// A job as the library stores it, below `jobs`; ids rise in random steps, as the library
// hands them out, submission times one second apart.
void add_job(const reg::RegKey& jobs, std::uint32_t number) {
  next_job += 1 + number % 7;
  bench::store_job(
      jobs, next_job,
      {.name = "Quarterly report " + std::to_string(number) + ".pdf",
       .submitted = 1700000000 + number,
       .status = kStates[number % 4],
       .queue = kQueue,
       .user = "alice",
       .workstation = "bench-host",
       .temp_file = "",
       .submitted_values = {{.completed = 1700000060 + number,
                             .host = 1,
                             .file_path = "/home/alice/reports/quarterly-" + std::to_string(number) + ".pdf"}}});
}

// A stand-in task manager that ends at once: the jobs keep their states.
void arrange(const fs::path& root) {
  const fs::path install = root / "install";
  fs::create_directories(install);
  std::ofstream(install / "jobwarden") << "#!/bin/sh\nexit 0\n";
  fs::permissions(install / "jobwarden", fs::perms::owner_all);
  bench::store_install(install);
  reg::RegKey user = bench::create(reg::RootKey::CurrentUser, "");
  if (user.set_string(keys::kHostName, "bench-host") != reg::Status::Ok ||
      user.set_dword(keys::kFirstRun, 0) != reg::Status::Ok)
    bench::fail("user key");
  bench::store_host(1, {.address = "laser.example.net", .timeout = std::nullopt, .name = "laser"});
  bench::store_queue(kQueue, {.name = "Office"});
  bench::store_jobs_together([](const reg::RegKey& jobs) {
    for (std::uint32_t i = 0; i < kJobs; ++i) add_job(jobs, i);
  });
}

// The program's window over a fresh cache, shown as the user opens it.
struct OpenWindow {
  std::unique_ptr<deskpane::MessagePump> pump;
  deskpane::TcvnObjectMgr cache;
  std::unique_ptr<deskpane::TfrmQSAStatus> window;

  OpenWindow() {
    std::error_code ec;
    pump = deskpane::MessagePump::create(ec);
    if (!pump) bench::fail("message queue");
    window = std::make_unique<deskpane::TfrmQSAStatus>(cache, *pump, std::vector<std::string>{});
    window->resize(990, 420);
    window->show();
    QApplication::processEvents();
  }
  QTreeWidget* queues() const { return window->findChild<QTreeWidget*>("tvwQueues"); }
  QTreeView* jobs() const { return window->findChild<QTreeView*>("lvwJobs"); }
  int rows() const { return jobs()->model()->rowCount(); }
  QTreeWidgetItem* queue() const { return queues()->topLevelItem(0); }
};

void BM_FirstRowsAfterTheQueueIsSelected(benchmark::State& state) {
  OpenWindow open;
  for (auto _ : state) {
    state.PauseTiming();
    open.queues()->clearSelection();
    QApplication::processEvents();
    state.ResumeTiming();
    open.queues()->setCurrentItem(open.queue());
    QApplication::processEvents();  // the list paints its first rows
  }
  state.counters["rows"] = open.rows();
  state.counters["peak_MB"] = bench::peak_megabytes();
}

// What the window does with the broadcast of one new job: at the next tick it learns the new id
// and puts that one row in.
void BM_UpdateAfterOneAddedJob(benchmark::State& state) {
  OpenWindow open;
  open.queues()->setCurrentItem(open.queue());
  QApplication::processEvents();
  reg::RegKey jobs = bench::create(reg::RootKey::CurrentUser, "\\Jobs");
  std::uint32_t number = kJobs * 2;
  const int rebuilds = open.window->list_rebuilds();
  for (auto _ : state) {
    state.PauseTiming();
    add_job(jobs, number++);
    state.ResumeTiming();
    open.window->AppMessage({open.window->messages().ui_message_id(), UI_NOTE_JOB_ADDED, kQueue});
    open.window->tick();
    QApplication::processEvents();
  }
  state.counters["rows"] = open.rows();
  state.counters["rebuilds"] = open.window->list_rebuilds() - rebuilds;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr int kChangesPerSecond = 300;
constexpr int kBusySeconds = 6;

// The busy printer: another process changes the states of the queue's jobs at the given rate,
// through the library as the task manager does (each change is broadcast). Ends after `count`.
int run_busy_printer(int count, int per_second) {
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) return 1;
  // The ids from the names of the jobs' keys: reading every job first would take a second of
  // the measured time, at no change a second.
  const std::optional<deskpane::StoredJobIds> stored = deskpane::stored_job_ids();
  if (!stored || stored->ids.empty()) return 1;
  const std::vector<std::uint32_t>& ids = stored->ids;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    // Printing, then printed: each job in turn, as the task manager goes through them.
    const std::uint32_t code = i % 2 ? QSA_PROGRESS_SUCCEEDED : QSA_PROGRESS_STARTED;
    qsaSetJobStatus(ids[(i / 2) % ids.size()], 1, StatusCategory::Progress, code, nullptr);
    std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * (i + 1) / per_second));
  }
  qsaDeInitialize();
  return 0;
}

// The busy printer's process, started without fork(): a forked copy of this process would
// leave every page of the window's memory copy-on-write, and the window would pay a fault on
// each page it writes afterwards, which the task manager's own process never costs it.
pid_t start_busy_printer() {
  const std::string count = std::to_string(kChangesPerSecond * kBusySeconds);
  const std::string rate = std::to_string(kChangesPerSecond);
  char program[] = "deskpane_bench";
  char flag[] = "--busy-printer";
  std::vector<char> count_text(count.begin(), count.end());
  std::vector<char> rate_text(rate.begin(), rate.end());
  count_text.push_back('\0');
  rate_text.push_back('\0');
  char* const arguments[] = {program, flag, count_text.data(), rate_text.data(), nullptr};
  pid_t printer = 0;
  if (posix_spawn(&printer, "/proc/self/exe", nullptr, nullptr, arguments, environ) != 0) bench::fail("busy printer");
  return printer;
}

// The window's thread while the printer is busy: its share of the time (CPU time of the thread
// over the time passed), and how the ticks went.
void BM_BusyPrinter(benchmark::State& state) {
  OpenWindow open;
  open.queues()->setCurrentItem(open.queue());
  QApplication::processEvents();
  for (auto _ : state) {
    const int rebuilds = open.window->list_rebuilds();
    const int updates = open.window->list_updates();
    const pid_t printer = start_busy_printer();
    const double cpu_before = thread_cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    double longest = 0;
    int status = 0;
    while (waitpid(printer, &status, WNOHANG) == 0) {
      const double before = thread_cpu_seconds();
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      longest = std::max(longest, thread_cpu_seconds() - before);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double busy_seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    // The last changes reach the list at the next tick.
    const qint64 settle_until = wall.elapsed() + 600;
    while (wall.elapsed() < settle_until) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double cpu = thread_cpu_seconds() - cpu_before;
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::fail("busy printer");
    state.SetIterationTime(seconds);
    state.counters["window_thread_share_pct"] = 100.0 * cpu / seconds;
    state.counters["longest_event_ms"] = 1000.0 * longest;
    state.counters["changes_per_s"] = kChangesPerSecond * kBusySeconds / busy_seconds;  // while the printer ran
    state.counters["rebuilds"] = open.window->list_rebuilds() - rebuilds;
    state.counters["row_updates"] = open.window->list_updates() - updates;
  }
}

// The peak of the process from now on: the kernel forgets the earlier one.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A session: every job of the queue prints (the window sees each change broadcast), the user
// deletes them all, and as many are submitted again. The peak memory of the process during it.
void BM_TenThousandJobSession(benchmark::State& state) {
  OpenWindow open;
  open.queues()->setCurrentItem(open.queue());
  QApplication::processEvents();
  for (auto _ : state) {
    reset_peak();
    std::vector<std::uint32_t> ids;
    for (const auto& job : open.cache.JobObjects) ids.push_back(job->Id);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      qsaSetJobStatus(ids[i], 1, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
      if (i % 150 == 0) {  // half a second of a busy printer between ticks
        QApplication::processEvents();
        open.window->tick();
      }
    }
    QApplication::processEvents();
    open.window->tick();
    open.jobs()->selectAll();
    open.window->DoDeleteJob();
    reg::RegKey jobs = bench::create(reg::RootKey::CurrentUser, "\\Jobs");
    // Submitted 150 at a time, each batch announced, as between two ticks of a busy day.
    for (std::uint32_t first = 0; first < kJobs; first += 150) {
      {
        reg::Transaction batch(jobs);
        for (std::uint32_t i = first; i < std::min(first + 150, kJobs); ++i) add_job(jobs, 100000 + i);
        if (batch.commit() != reg::Status::Ok) bench::fail("commit");
      }
      open.window->AppMessage({open.window->messages().ui_message_id(), UI_NOTE_JOB_ADDED, kQueue});
      open.window->tick();
      QApplication::processEvents();
    }
    open.window->AppMessage({open.window->messages().ui_message_id(), UI_NOTE_JOB_ADDED, kQueue});
    open.window->tick();
    QApplication::processEvents();
    state.counters["rows"] = open.rows();
    state.counters["peak_MB"] = bench::peak_megabytes();
  }
}

void BM_RebuildAfterOneAddedJob(benchmark::State& state) {
  OpenWindow open;
  open.queues()->setCurrentItem(open.queue());
  QApplication::processEvents();
  reg::RegKey jobs = bench::create(reg::RootKey::CurrentUser, "\\Jobs");
  std::uint32_t number = kJobs;
  for (auto _ : state) {
    state.PauseTiming();
    add_job(jobs, number++);
    state.ResumeTiming();
    open.window->RefreshJobList();  // what the timer does after the broadcast
    QApplication::processEvents();
  }
  state.counters["rows"] = open.rows();
  state.counters["peak_MB"] = bench::peak_megabytes();
}

// The parts of a rebuild that are not the list: the cache reloading the jobs from the library,
// and the rows made of them.
void BM_CacheReloadsTheJobs(benchmark::State& state) {
  deskpane::TcvnObjectMgr cache;
  for (auto _ : state) cache.ReloadJobs();
  state.counters["jobs"] = static_cast<double>(cache.JobObjects.size());
}

void BM_RowsOfTheQueue(benchmark::State& state) {
  deskpane::TcvnObjectMgr cache;
  for (auto _ : state) benchmark::DoNotOptimize(deskpane::job_rows(cache, kQueue));
}

double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_CacheReloadsTheJobs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10)
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest);
BENCHMARK(BM_RowsOfTheQueue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10)
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest);
BENCHMARK(BM_FirstRowsAfterTheQueueIsSelected)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest);
BENCHMARK(BM_RebuildAfterOneAddedJob)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10)
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest);
BENCHMARK(BM_UpdateAfterOneAddedJob)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10)
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest);
BENCHMARK(BM_BusyPrinter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest);
BENCHMARK(BM_TenThousandJobSession)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
  // The busy printer's process, started by BM_BusyPrinter in the same state root.
  if (argc == 4 && std::string(argv[1]) == "--busy-printer")
    return run_busy_printer(std::atoi(argv[2]), std::atoi(argv[3]));
  const bench::BenchStateRoot root("deskpane-bench");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  arrange(root.path());
  QApplication application(argc, argv);
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) bench::fail("qsaInitialize");
  // Printed jobs stay: the window's start deletes none of them.
  if (deskpane::write_auto_delete_settings({.days = 36500, .on_print = false, .on_count = false}))
    bench::fail("write_auto_delete_settings");

  benchmark::Initialize(&argc, argv);
  const bool understood = !benchmark::ReportUnrecognizedArguments(argc, argv);
  if (understood) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qsaDeInitialize();
  return understood ? 0 : 2;
}
