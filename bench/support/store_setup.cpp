/*
 * Writes benchmark fixtures straight into the registry. Each helper opens or creates one key under
 * LocalMachine or CurrentUser, named by the object's kind and id. It then sets the key's values
 * through set_text and set_number, which end the benchmark on the first value that cannot be
 * stored. Optional fields are written only when present, so a cleared optional leaves the value
 * absent rather than zero or empty. Jobs differ: store_job writes into a Jobs key that the caller
 * passes, and store_jobs_together hands out that key inside one transaction and commits it after
 * all the writes.
 */
#include "bench/support/store_setup.h"

#include <chrono>

#include "bench/bench_store.h"
#include "spoolcore/private/store_keys.h"

namespace bench {

namespace {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

void set_text(const reg::RegKey& key, std::string_view name, const std::string& text) {
  // The value's name is used as the failure message, so a failed write reports which value it was.
  if (key.set_string(name, text) != reg::Status::Ok) fail(std::string(name).c_str());
}

void set_number(const reg::RegKey& key, std::string_view name, std::uint32_t value) {
  if (key.set_dword(name, value) != reg::Status::Ok) fail(std::string(name).c_str());
}

// The path is a backslash, the kind, a backslash and hex8 of the id, giving one key per object.
std::string below(std::string_view kind, std::uint32_t id) { return "\\" + std::string(kind) + "\\" + hex8(id); }

}  // namespace

BenchStateRoot::BenchStateRoot(std::string_view prefix) : ScopedStateRoot(prefix) {
  // An empty path is taken as a root that could not be made.
  if (path().empty()) fail("state root");
}

void store_install(const std::filesystem::path& install) {
  set_text(create(reg::RootKey::LocalMachine, ""), keys::kTargetDir, install.string());
}

void store_protocol(std::uint32_t id, std::uint32_t port, const std::optional<std::string>& name) {
  const reg::RegKey key = create(reg::RootKey::LocalMachine, below(keys::kProtocols, id));
  if (name) set_text(key, keys::kObjectName, *name);
  set_number(key, keys::kPort, port);
}

void store_host(std::uint32_t id, const StoredHost& host) {
  const reg::RegKey key = create(reg::RootKey::CurrentUser, below(keys::kHosts, id));
  if (host.name) set_text(key, keys::kObjectName, *host.name);
  set_text(key, keys::kAddress, host.address);
  if (host.timeout) set_number(key, keys::kTimeout, *host.timeout);
}

void store_destination(std::uint32_t id, const StoredDestination& destination) {
  const reg::RegKey key = create(reg::RootKey::CurrentUser, below(keys::kDestinations, id));
  set_number(key, keys::kHost, destination.host);
  set_number(key, keys::kProtocol, destination.protocol);
  if (destination.port) set_number(key, keys::kPort, *destination.port);
  set_text(key, keys::kNameValuePairs, destination.options);
}

void store_queue(std::uint32_t id, const StoredQueue& queue) {
  const reg::RegKey key = create(reg::RootKey::CurrentUser, below(keys::kQueues, id));
  if (queue.name) set_text(key, keys::kObjectName, *queue.name);
  if (queue.destinations) set_text(key, keys::kQueueDestinations, *queue.destinations);
  if (queue.type) set_number(key, keys::kDestinationType, *queue.type);
  set_number(key, keys::kCopyCount, queue.copies);
}

void store_job(const reg::RegKey& jobs, std::uint32_t id, const StoredJob& job) {
  reg::RegKey key;
  if (jobs.create(hex8(id), key) != reg::Status::Ok) fail("job");
  set_text(key, keys::kObjectName, job.name);
  set_number(key, "SubmitTime", job.submitted);
  set_number(key, "PrintTime", job.submitted);
  set_number(key, "CompletionStatus", job.status);
  set_number(key, "QueueID", job.queue);
  set_text(key, "UserName", job.user);
  set_text(key, "HostName", job.workstation);
  set_text(key, "TempFile", job.temp_file);
  // A job without submitted_values stops here and gets none of the six values below.
  if (!job.submitted_values) return;
  set_number(key, "CompleteTime", job.submitted_values->completed);
  set_number(key, "HostID", job.submitted_values->host);
  set_text(key, "FilePath", job.submitted_values->file_path);
  set_text(key, "CFFile", "");
  set_text(key, keys::kDynaDest, "");
  set_text(key, keys::kDynaDestAttrs, "");
}

void store_jobs_together(const std::function<void(const reg::RegKey& jobs)>& write) {
  const reg::RegKey jobs = create(reg::RootKey::CurrentUser, "\\" + std::string(keys::kJobs));
  // The transaction is opened on the Jobs key before write runs, and the single commit after it
  // decides whether the writes count; a failed commit ends the benchmark.
  reg::Transaction transaction(jobs);
  write(jobs);
  if (transaction.commit() != reg::Status::Ok) fail("jobs commit");
}

std::uint32_t now_seconds() {
  // Seconds since the epoch, cut to 32 bits: the cast wraps once the count passes 4,294,967,295.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace bench
