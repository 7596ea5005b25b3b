// The management program's status window with 10,000 jobs in one queue, on Qt's offscreen
// platform: the time from selecting the queue until its first rows are drawn, the work of one
// list rebuild after one job was added (what each broadcast of a new job costs), and the peak
// memory of the process (VmHWM) once the window has shown the queue. Each runs ten times;
// min, median and max are reported.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_store.h"
#include "deskpane/cache/object_manager.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/status_window/job_rows.h"
#include "deskpane/status_window/status_window.h"
#include "spoolcore/spoolcore.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

constexpr std::uint32_t kJobs = 10000;
constexpr std::uint32_t kQueue = 0x100;
constexpr std::uint32_t kFirstJob = 0x10000000;
constexpr std::uint32_t kStates[] = {QSA_JOB_PRINTED, QSA_JOB_FAILED, QSA_JOB_CANCELLED, QSA_JOB_SUBMITTED};

std::uint32_t next_job = kFirstJob;

void set_text(const reg::RegKey& key, const char* name, const std::string& text) {
  if (key.set_string(name, text) != reg::Status::Ok) bench::fail(name);
}

void set_number(const reg::RegKey& key, const char* name, std::uint32_t value) {
  if (key.set_dword(name, value) != reg::Status::Ok) bench::fail(name);
}

// A job as the library stores it, below `jobs`; ids rise in random steps, as the library
// hands them out, submission times one second apart.
void add_job(const reg::RegKey& jobs, std::uint32_t number) {
  next_job += 1 + number % 7;
  reg::RegKey job;
  if (jobs.create(bench::hex8(next_job), job) != reg::Status::Ok) bench::fail("job");
  set_text(job, "", "Quarterly report " + std::to_string(number) + ".pdf");
  set_number(job, "SubmitTime", 1700000000 + number);
  set_number(job, "CompleteTime", 1700000060 + number);
  set_number(job, "PrintTime", 1700000000 + number);
  set_number(job, "CompletionStatus", kStates[number % 4]);
  set_number(job, "QueueID", kQueue);
  set_number(job, "HostID", 1);
  set_text(job, "UserName", "alice");
  set_text(job, "HostName", "bench-host");
  set_text(job, "FilePath", "/home/alice/reports/quarterly-" + std::to_string(number) + ".pdf");
  set_text(job, "TempFile", "");
  set_text(job, "CFFile", "");
  set_text(job, "DynaDest", "");
  set_text(job, "DynaDestAttrs", "");
}

// A stand-in task manager that ends at once: the jobs keep their states.
void arrange(const fs::path& root) {
  const fs::path install = root / "install";
  fs::create_directories(install);
  std::ofstream(install / "jobwarden") << "#!/bin/sh\nexit 0\n";
  fs::permissions(install / "jobwarden", fs::perms::owner_all);
  bench::create(reg::RootKey::LocalMachine, "").set_string("TargetDir", install.string());
  reg::RegKey user = bench::create(reg::RootKey::CurrentUser, "");
  set_text(user, "HostName", "bench-host");
  set_number(user, "FirstRun", 0);
  reg::RegKey host = bench::create(reg::RootKey::CurrentUser, "\\Hosts\\" + bench::hex8(1));
  set_text(host, "", "laser");
  set_text(host, "Address", "laser.example.net");
  reg::RegKey queue = bench::create(reg::RootKey::CurrentUser, "\\Queues\\" + bench::hex8(kQueue));
  set_text(queue, "", "Office");
  set_number(queue, "CopyCount", 1);
  reg::RegKey jobs = bench::create(reg::RootKey::CurrentUser, "\\Jobs");
  reg::Transaction transaction(jobs);
  for (std::uint32_t i = 0; i < kJobs; ++i) add_job(jobs, i);
  if (transaction.commit() != reg::Status::Ok) bench::fail("commit");
}

double peak_megabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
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
  QTreeWidgetItem* queue() const { return window->queue_tree()->topLevelItem(0); }
};

void BM_FirstRowsAfterTheQueueIsSelected(benchmark::State& state) {
  OpenWindow open;
  for (auto _ : state) {
    state.PauseTiming();
    open.window->queue_tree()->clearSelection();
    QApplication::processEvents();
    state.ResumeTiming();
    open.window->queue_tree()->setCurrentItem(open.queue());
    QApplication::processEvents();  // the list paints its first rows
  }
  state.counters["rows"] = open.window->job_list()->topLevelItemCount();
  state.counters["peak_MB"] = peak_megabytes();
}

void BM_RebuildAfterOneAddedJob(benchmark::State& state) {
  OpenWindow open;
  open.window->queue_tree()->setCurrentItem(open.queue());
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
  state.counters["rows"] = open.window->job_list()->topLevelItemCount();
  state.counters["peak_MB"] = peak_megabytes();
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

BENCHMARK(BM_CacheReloadsTheJobs)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_RowsOfTheQueue)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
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

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = fs::temp_directory_path() / ("deskpane-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(root);
  setenv("PELLANOR_ROOT", root.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  arrange(root);
  QApplication application(argc, argv);
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) bench::fail("qsaInitialize");
  // Printed jobs stay: the window's start deletes none of them.
  deskpane::write_auto_delete_settings({.days = 36500, .on_print = false, .on_count = false});

  benchmark::Initialize(&argc, argv);
  const bool understood = !benchmark::ReportUnrecognizedArguments(argc, argv);
  if (understood) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qsaDeInitialize();
  fs::remove_all(root);
  return understood ? 0 : 2;
}
