#pragma once
// What the benchmarks that fill a private store write before they measure: a state root of
// their own, the installation, the protocols, hosts, destinations, queues and stored jobs,
// each value as the library keeps it. A write that fails ends the benchmark (bench::fail).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/registry/registry.h"
#include "testing/state_root.h"

namespace bench {

// A fresh state root that PELLANOR_ROOT points to while it lives; removed afterwards.
class BenchStateRoot : public platform::testing::ScopedStateRoot {
 public:
  explicit BenchStateRoot(std::string_view prefix);
};

// `install` as the installation folder (TargetDir); the folder itself is the caller's.
void store_install(const std::filesystem::path& install);
// The machine's protocol `id` on `port`, with its name when given.
void store_protocol(std::uint32_t id, std::uint32_t port, const std::optional<std::string>& name = std::nullopt);

struct StoredHost {
  std::string address;
  std::optional<std::uint32_t> timeout = 30;
  std::optional<std::string> name = std::nullopt;
};
void store_host(std::uint32_t id, const StoredHost& host);

struct StoredDestination {
  std::uint32_t host = 0;
  std::uint32_t protocol = 1;
  std::optional<std::uint32_t> port = std::nullopt;
  std::string options;  // NameValuePairs
};
void store_destination(std::uint32_t id, const StoredDestination& destination);

struct StoredQueue {
  std::optional<std::string> destinations = std::nullopt;  // ids separated by ";"
  std::optional<std::uint32_t> type = std::nullopt;
  std::optional<std::string> name = std::nullopt;
  std::uint32_t copies = 1;
};
void store_queue(std::uint32_t id, const StoredQueue& queue);

// A job as the library stores it at submission; printing is due at once.
struct StoredJob {
  std::string name;
  std::uint32_t submitted = 0;  // SubmitTime and PrintTime
  std::uint32_t status = 5;     // CompletionStatus
  std::uint32_t queue = 0;
  std::string user;
  std::string workstation;  // HostName
  std::string temp_file;
  // What a job that went through the library's own submission holds besides: its completion
  // time, its host, the submitted file's path, and the control file and dynamic destination
  // values it writes empty.
  struct Submitted {
    std::uint32_t completed = 0;
    std::uint32_t host = 0;
    std::string file_path;
  };
  std::optional<Submitted> submitted_values = std::nullopt;
};
// The key `id` below `jobs`, the key store_jobs_together hands out.
void store_job(const platform::registry::RegKey& jobs, std::uint32_t id, const StoredJob& job);
// Runs `write` on the Jobs key and stores what it wrote there in one transaction (thousands of
// jobs in a second).
void store_jobs_together(const std::function<void(const platform::registry::RegKey& jobs)>& write);

// The wall clock in whole seconds, as the library stamps a job.
std::uint32_t now_seconds();

}  // namespace bench
