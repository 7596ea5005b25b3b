// Jobs through the library's exports with 10,000 jobs stored: listing them (qsaEnumJobs),
// fetching them as task-manager records (qsaTMGetJobs), looking one up, recording a status
// entry on a job with a history of 100 entries and on 1,000 different jobs, runs of entries
// made together as the task manager's store thread makes them, and submitting
// 1 MB files (qsaAddJobEx).
//
// The benchmark stands in for a running task manager (TMExeName names this program, whose
// folder is the installation folder, and it owns the wake-up event), so a submission wakes it
// as in a working installation instead of starting a program.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_store.h"
#include "bench/support/store_setup.h"
#include "common/wake_up_event.h"
#include "platform/ipc/named_event.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/private/status_batch.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

constexpr uint32_t kJobs = 10000;
constexpr uint32_t kQueue = 0x100;
constexpr uint32_t kHistoryJob = 0x10000000 + kJobs / 2;
using bench::fail;

// The installation as the set-up leaves it, one queue of two destinations, and 10,000
// submitted jobs written straight into the registry (submitting them would copy 10,000 files).
void arrange(const fs::path& root) {
  bench::store_install(fs::canonical("/proc/self/exe").parent_path());
  bench::store_protocol(1, 515, "LPD");
  const reg::RegKey user = bench::create(reg::RootKey::CurrentUser, "");
  if (user.set_string("TMExeName", fs::canonical("/proc/self/exe").filename().string()) != reg::Status::Ok ||
      user.set_string("SpoolPath", (root / "spool").string()) != reg::Status::Ok ||
      user.set_string(keys::kHostName, "bench-host") != reg::Status::Ok)
    fail("user key");
  for (uint32_t i = 1; i <= 2; ++i) {
    bench::store_host(i, {.address = "printer" + std::to_string(i) + ".example.net"});
    bench::store_destination(i, {.host = i, .options = "LPDAN_queue_name=lp;LPDAN_print_format=postscript"});
  }
  bench::store_queue(kQueue, {.destinations = "00000001;00000002", .name = "Bench queue"});

  bench::store_jobs_together([&](const reg::RegKey& jobs) {
    for (uint32_t i = 0; i < kJobs; ++i)
      bench::store_job(
          jobs, 0x10000000 + i,
          {.name = "Quarterly report " + std::to_string(i) + ".pdf",
           .submitted = 1700000000 + i,
           .queue = kQueue,
           .user = "alice",
           .workstation = "bench-host",
           .temp_file = (root / "spool" / ("KQP" + std::to_string(i))).string(),
           .submitted_values = {{.file_path = "/home/alice/reports/quarterly-" + std::to_string(i) + ".pdf"}}});
  });
}

using EnumFunction = ResultCode (*)(void*, uint32_t, uint32_t*, uint32_t*);

// The size call and the fetch, as our programs list.
void two_calls(benchmark::State& state, EnumFunction function) {
  uint32_t records = 0;
  for (auto _ : state) {
    spoolcore::RecordBuffer buffer = spoolcore::fetch_records(function);
    if (!buffer.ok()) state.SkipWithError("enumeration");
    records = buffer.count;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["records"] = records;
}

void BM_EnumJobs(benchmark::State& state) { two_calls(state, qsaEnumJobs); }
void BM_TMGetJobs(benchmark::State& state) { two_calls(state, qsaTMGetJobs); }

void BM_LookUpOneJob(benchmark::State& state) {
  char text[64];
  for (auto _ : state) benchmark::DoNotOptimize(qsaGetJobDynamic(kHistoryJob, text, sizeof text));
}

void BM_TMGetJob(benchmark::State& state) {
  std::vector<std::byte> buffer(4096);
  for (auto _ : state) {
    uint32_t needed = 0;
    if (qsaTMGetJob(kHistoryJob, buffer.data(), 4096, &needed) != ResultCode::Success) state.SkipWithError("record");
  }
}

void BM_SetJobStatus(benchmark::State& state) {
  for (auto _ : state)
    qsaSetJobStatus(kHistoryJob, 1, StatusCategory::Information, 1005, "printer1.example.net\r\n515");
  state.counters["history_entries_at_start"] = 100;
}

// One status append on each of 1,000 different jobs (every tenth of the 10,000): the work of a
// task manager reporting on many jobs, without the benefit of a job it has just touched.
void BM_SetJobStatusSpread(benchmark::State& state) {
  uint32_t call = 0;
  for (auto _ : state) {
    const uint32_t job = 0x10000000 + (call++ % 1000) * (kJobs / 1000);
    qsaSetJobStatus(job, 0, StatusCategory::Information, 1005, "printer1.example.net\r\n515");
  }
  state.counters["jobs_stored"] = kJobs;
}

// The task manager's store thread writes the entries of a few sessions as one run: here four
// jobs with six entries each (an iteration is one run, with its commit and flush).
void BM_StatusRun(benchmark::State& state) {
  struct Run {
    uint32_t first_job;
  } run{};
  uint32_t call = 0;
  for (auto _ : state) {
    run.first_job = 0x10000000 + (call++ % 250) * 4 * (kJobs / 1000);
    const auto writes = [](void* context) {
      const uint32_t first = static_cast<Run*>(context)->first_job;
      for (uint32_t job = first; job < first + 4 * (kJobs / 1000); job += kJobs / 1000) {
        qsaSetJobStatus(job, 0, StatusCategory::Information, 1005, "printer1.example.net\r\n515");
        qsaSetJobStatus(job, 0, StatusCategory::Progress, QSA_PROGRESS_STARTED, nullptr);
        qsaSetJobStatus(job, 0, StatusCategory::Diagnostic, 217, "KQP1234");
        qsaSetJobStatus(job, 0, StatusCategory::Progress, QSA_PROGRESS_TRANSFORMED, nullptr);
        qsaSetJobStatus(job, 0, StatusCategory::Information, 1010, "lp");
        qsaSetJobStatus(job, 1, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
      }
    };
    if (qsaSetJobStatusesTogether(writes, &run) != ResultCode::Success) state.SkipWithError("run");
  }
  state.SetItemsProcessed(state.iterations() * 24);
}

void BM_AddJobEx_1MB(benchmark::State& state) {
  const fs::path file = fs::path(getenv("PELLANOR_ROOT")) / "document.ps";
  std::ofstream(file, std::ios::binary) << std::string(1 << 20, 'x');
  for (auto _ : state)
    if (qsaAddJobEx(file.c_str(), kQueue, "document.ps") != ResultCode::Success) state.SkipWithError("submit");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * (int64_t{1} << 20));
}

BENCHMARK(BM_EnumJobs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TMGetJobs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpOneJob)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TMGetJob)->Unit(benchmark::kMicrosecond);
// From 100 entries on; a fixed count keeps the history near that size.
BENCHMARK(BM_SetJobStatus)->Unit(benchmark::kMicrosecond)->Iterations(100)->UseRealTime();
// 1,000 calls, one per job: the time per iteration is the time per call.
BENCHMARK(BM_SetJobStatusSpread)->Unit(benchmark::kMicrosecond)->Iterations(1000)->UseRealTime();
// 250 runs of 24 entries, each job once.
BENCHMARK(BM_StatusRun)->Unit(benchmark::kMicrosecond)->Iterations(250)->UseRealTime();
// Last: every submission adds a job.
BENCHMARK(BM_AddJobEx_1MB)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const bench::BenchStateRoot root("spoolcore-jobs-bench");
  fs::create_directories(root.path() / "spool");
  arrange(root.path());

  std::error_code ec;
  auto wake_up = platform::ipc::NamedEvent::create(pellanor::common::kWakeUpEvent, true, false, ec);
  if (!wake_up) fail("wake-up event");
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) fail("qsaInitialize");
  for (int i = 0; i < 100; ++i)
    qsaSetJobStatus(kHistoryJob, 1, StatusCategory::Information, 1005, "printer1.example.net\r\n515");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  qsaDeInitialize();
  return 0;
}
