// The registry under a job-store load: 10,000 keys of 15 values each (8 REG_DWORD, 7 REG_SZ),
// created one transaction per key as a job save does, then enumerated by index with every
// value read the way the configuration library reads them (4-byte and 1024-byte buffers).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"
#include "testing/state_root.h"

namespace reg = platform::registry;

namespace {

// Each key gets 15 values, so the check after enumeration expects kKeys × 15 successful reads per
// pass.
constexpr int kKeys = 10000;
// The create benchmark appends a round number to this path so that each round writes its own tree.
// The enumerate benchmark uses it as it stands.
const std::string kJobs = spoolcore::store_keys::product_path(spoolcore::store_keys::kJobs);
// The 8 DWORD names and the 7 text names add up to the 15 values per key that the checks and
// counters assume.
constexpr const char* kDwordNames[] = {"CompletionStatus", "CopyCount", "Priority", "SubmitTime",
                                       "CompleteTime",     "QueueId",   "Size",     "Pages"};
constexpr const char* kTextNames[] = {"Name",   "UserName", "HostName",     "TempFile",
                                      "CFFile", "DynaDest", "DynaDestAttrs"};

// A state root of its own, removed at the end of the benchmark.
struct StateRoot {
  platform::testing::ScopedStateRoot scoped{"registry-bench"};
  StateRoot() {
    // An empty path is treated as a failure to set up the root, and the process aborts before any
    // key is written.
    if (scoped.path().empty()) std::abort();
  }
};

bool create_jobs(const std::string& top) {
  reg::RegKey jobs;
  if (reg::create_key(reg::RootKey::CurrentUser, top, jobs) != reg::Status::Ok) return false;
  char id[16];
  for (int i = 0; i < kKeys; ++i) {
    // Each id is the eight-digit hex form of 0x65000000 + i × 7919, e.g. i = 1 gives "65001EEF".
    // The largest, for i = 9999, is still eight digits and fits the 16-byte buffer.
    std::snprintf(id, sizeof id, "%.8X", 0x65000000u + static_cast<unsigned>(i) * 7919u);
    reg::RegKey job;
    // One transaction per key, committed only once all 15 values of that key are set.
    reg::Transaction save(jobs);
    if (jobs.create(id, job) != reg::Status::Ok) return false;
    // DWORD n of job i holds n × 1000 + i, e.g. Priority (n = 2) of job 5 is 2005.
    for (std::uint32_t n = 0; n < std::size(kDwordNames); ++n) job.set_dword(kDwordNames[n], n * 1000 + i);
    for (const char* name : kTextNames) job.set_string(name, std::string(name) + " of job " + id);
    if (save.commit() != reg::Status::Ok) return false;
  }
  return true;
}

void BM_CreateKeysWithValues(benchmark::State& state) {
  StateRoot root;
  int round = 0;
  for (auto _ : state) {
    // With Iterations(1) there is a single round, so the tree lands under kJobs + "0".
    if (!create_jobs(kJobs + std::to_string(round++))) state.SkipWithError("create failed");
  }
  state.counters["keys"] = kKeys;
}
BENCHMARK(BM_CreateKeysWithValues)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EnumerateKeysAndReadValues(benchmark::State& state) {
  StateRoot root;
  // The keys are created once, outside the timed loop, so only opening, enumerating and reading
  // are measured.
  if (!create_jobs(kJobs)) return state.SkipWithError("create failed");
  std::uint64_t values = 0;
  for (auto _ : state) {
    reg::RegKey jobs;
    if (reg::open_key(reg::RootKey::CurrentUser, kJobs, reg::Access::All, jobs) != reg::Status::Ok)
      return state.SkipWithError("open failed");
    reg::Snapshot snapshot(jobs);  // one read lock for the whole pass
    std::string name;
    std::byte dword[4];
    std::byte text[1024];
    reg::ValueInfo info;
    // Enumeration by index stops at the first status that is not Ok, which is taken as the end of
    // the subkeys.
    for (std::uint32_t i = 0; jobs.enum_key(i, name) == reg::Status::Ok; ++i) {
      reg::RegKey job;
      if (jobs.open(name, reg::Access::All, job) != reg::Status::Ok) return state.SkipWithError("open job failed");
      // Each successful query adds one, so a value that is missing or does not fit its 4- or
      // 1024-byte buffer leaves the total short.
      for (const char* value : kDwordNames) values += job.query_value(value, info, dword) == reg::Status::Ok;
      for (const char* value : kTextNames) values += job.query_value(value, info, text) == reg::Status::Ok;
    }
  }
  // For example, 3 iterations must read 3 × 10000 × 15 = 450,000 values. Any fewer marks the run
  // as failed.
  if (values != static_cast<std::uint64_t>(state.iterations()) * kKeys * 15)
    state.SkipWithError("a value was not read");
  state.counters["keys"] = kKeys;
  state.counters["values"] = kKeys * 15;
}
BENCHMARK(BM_EnumerateKeysAndReadValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
