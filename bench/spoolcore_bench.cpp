// Enumerating 1,000 queues and 1,000 destinations through the library's exports, two calls
// each (size first, then the records), as every client lists the configuration.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"

namespace {

// Each kind gets exactly this many records, and the benchmarks skip with an error when an
// enumeration returns any other count.
constexpr uint32_t kObjects = 1000;

void add_configuration() {
  const std::string options =
      "LPDAN_queue_name=lp;AN_print_banner=no;LPDAN_print_format=postscript;LPDAN_reverse_order=no";
  // Ids run from 1 to kObjects, and queue i lists two ids as eight-digit uppercase hex, i and i +
  // kObjects, so queue 3 gets "00000003;000003EB".
  for (uint32_t i = 1; i <= kObjects; ++i) {
    const std::string name = "Queue " + std::to_string(i);
    char destinations[32];
    std::snprintf(destinations, sizeof destinations, "%.8X;%.8X", i, i + kObjects);
    QueueRecord queue{i, name.c_str(), 1, 0, 0, 0, 0, 1, "", destinations, options.c_str()};
    DestinationRecord destination{i, name.c_str(), i, 1, 515, 0, options.c_str()};
    // Any failed add ends the process, because a partial configuration would make every count
    // check below fail.
    if (qsaModQueue(i, &queue, ModOperation::Add) != ResultCode::Success ||
        qsaModDestination(i, &destination, ModOperation::Add) != ResultCode::Success) {
      std::fprintf(stderr, "could not add the configuration\n");
      std::exit(1);
    }
  }
}

// The size call and the fetch, as our programs list.
void enumerate_twice(benchmark::State& state, ResultCode (*enumerate)(void*, uint32_t, uint32_t*, uint32_t*)) {
  for (auto _ : state) {
    spoolcore::RecordBuffer buffer = spoolcore::fetch_records(enumerate);
    // A failure or a count other than kObjects marks the run as an error, but the loop still goes
    // on.
    if (!buffer.ok() || buffer.count != kObjects) state.SkipWithError("enumeration");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["objects"] = kObjects;
}

void BM_EnumQueues(benchmark::State& state) { enumerate_twice(state, qsaEnumQueues); }
void BM_EnumDestinations(benchmark::State& state) { enumerate_twice(state, qsaEnumDestinations); }

BENCHMARK(BM_EnumQueues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnumDestinations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A random suffix gives each run its own folder, so the store starts empty and the counts come
  // out as exactly kObjects.
  const auto root =
      std::filesystem::temp_directory_path() / ("spoolcore-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(root);
  // PELLANOR_ROOT names the state root, and it is set before qsaInitialize and before any record
  // is added.
  setenv("PELLANOR_ROOT", root.c_str(), 1);
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) return 1;
  add_configuration();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The library is shut down before its folder is removed.
  qsaDeInitialize();
  std::filesystem::remove_all(root);
  return 0;
}
