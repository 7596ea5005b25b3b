#pragma once
// What the tests read back from the job library and write into the registry: product keys,
// the jobs with their states, and a job's status history.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden::testing {

// A key below the product key (created when missing).
inline platform::registry::RegKey product_key(platform::registry::RootKey root, const std::string& below) {
  platform::registry::RegKey key;
  const std::string path = below.empty() ? "Software\\Corvane\\Pellanor" : "Software\\Corvane\\Pellanor\\" + below;
  EXPECT_EQ(platform::registry::create_key(root, path, key), platform::registry::Status::Ok);
  return key;
}

// Queue 100 with one destination: the LPD queue "lp" of a server on this machine at `port`, sent
// PostScript, over host 11 (Timeout 30 s) and protocol 1 (port 515 unless the destination says).
inline void store_lpd_queue(std::uint16_t port) {
  namespace reg = platform::registry;
  product_key(reg::RootKey::LocalMachine, "Protocols\\00000001").set_dword("Port", 515);
  reg::RegKey host = product_key(reg::RootKey::CurrentUser, "Hosts\\0000000B");
  host.set_string("Address", "127.0.0.1");
  host.set_dword("Timeout", 30);
  reg::RegKey destination = product_key(reg::RootKey::CurrentUser, "Destinations\\00000001");
  destination.set_dword("Host", 11);
  destination.set_dword("Protocol", 1);
  destination.set_dword("Port", port);
  destination.set_string("NameValuePairs", "LPDAN_queue_name=lp;LPDAN_print_format=postscript;LPDAN_relax_af_inet=no");
  reg::RegKey queue = product_key(reg::RootKey::CurrentUser, "Queues\\00000064");
  queue.set_string("Destinations", "00000001");
  queue.set_dword("CopyCount", 1);
}

// A job of queue 100 as a submission leaves it: Submitted, printing `file`, the task manager not told.
inline void write_submitted_job(platform::registry::RegKey& job, const std::string& name, const std::string& file) {
  job.set_string("", name);
  job.set_dword("CompletionStatus", QSA_JOB_SUBMITTED);
  job.set_dword("QueueID", 100);
  job.set_string("UserName", "user");
  job.set_string("HostName", "ws1");
  job.set_string("TempFile", file);
}

// The job records, or none. Their texts are gone with the buffer: only numbers are read.
inline std::vector<JobRecord> job_records() {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaEnumJobs);
  const std::span<const JobRecord> records = buffer.records<JobRecord>();
  return std::vector<JobRecord>(records.begin(), records.end());
}

inline std::set<std::uint32_t> job_ids() {
  std::set<std::uint32_t> ids;
  for (const JobRecord& r : job_records()) ids.insert(r.Id);
  return ids;
}

// The job's state (without the warning flag); 0xFFFF for no such job.
inline std::uint32_t job_state(std::uint32_t job) {
  for (const JobRecord& r : job_records())
    if (r.Id == job) return r.CompletionStatus & QSA_JOB_STATE_MASK;
  return 0xFFFF;
}

// One entry of a job's history as the tests compare it.
struct Entry {
  std::uint32_t category;
  std::uint32_t code;
  std::uint32_t host;
  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.category << ", " << e.code << ", " << e.host << "}";
}

inline constexpr std::uint32_t P = QSA_CATEGORY_PROGRESS, W = QSA_CATEGORY_WARNING, I = QSA_CATEGORY_INFORMATION,
                               D = QSA_CATEGORY_DIAGNOSTIC;

inline std::vector<Entry> job_history(std::uint32_t job) {
  std::vector<Entry> out;
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records_for(qsaGetJobStatus, job);
  for (const JobStatusEntry& e : buffer.records<JobStatusEntry>()) out.push_back({e.Category, e.Code, e.Extra});
  return out;
}

inline int entries_like(std::uint32_t job, Entry entry) {
  int n = 0;
  for (const Entry& e : job_history(job)) n += e == entry;
  return n;
}

}  // namespace jobwarden::testing
