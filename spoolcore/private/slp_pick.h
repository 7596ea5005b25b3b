#pragma once
// The SLP pick of a job, which crosses two of our programs through the job's key: the
// management program's picker writes the choice (DynaDest, the picked destination, or "" with
// a cancel) and the outcome (DynaPick: 0 picked, 1 cancelled), then tells the task manager,
// which reads both. Both values are written in one transaction, so that a reader never finds
// the outcome of one pick beside the destination of another. Header only; the current user's
// hive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace spoolcore::slp_pick {

inline constexpr std::uint32_t kPicked = 0;
inline constexpr std::uint32_t kCancelled = 1;

// The picker's thread message to the task manager once both values are written: wParam
// kAnswerPicked or kAnswerCancelled (only the values in the key count), lParam the job.
inline constexpr std::uint32_t TM_SLP_SELECTION = 7017;
inline constexpr std::uint64_t kAnswerPicked = 0;
inline constexpr std::uint64_t kAnswerCancelled = 6;

struct Pick {
  std::uint32_t outcome = kCancelled;  // kPicked or kCancelled
  std::string destination;             // "host : queue"; "" after a cancel
};

// Writes a pick (outcome kPicked) or a cancel (kCancelled, destination ""). NotFound when the
// job is gone (deleted while the user chose): no key is made for it, which would show as a job
// of its own.
[[nodiscard]] inline platform::registry::Status write(std::uint32_t job_id, const Pick& pick) {
  namespace reg = platform::registry;
  reg::RegKey key;
  const std::string path = store_keys::object_path(store_keys::kJobs, job_id);
  if (reg::Status status = reg::open_key(reg::RootKey::CurrentUser, path, reg::Access::All, key);
      status != reg::Status::Ok)
    return status;
  reg::Transaction transaction(key);
  if (transaction.status() != reg::Status::Ok) return transaction.status();
  const std::string_view destination = pick.outcome == kPicked ? std::string_view(pick.destination) : "";
  if (reg::Status status = key.set_string(store_keys::kDynaDest, destination); status != reg::Status::Ok) return status;
  if (reg::Status status = key.set_dword(store_keys::kDynaPick, pick.outcome); status != reg::Status::Ok) return status;
  return transaction.commit();
}

// The pick as the job's key holds it, and which read failed: the task manager tells the user
// which value it could not read.
enum class ReadFailure { None, JobKey, Outcome, Destination };
struct PickRead {
  Pick pick;
  ReadFailure failed = ReadFailure::None;
};

inline PickRead read_values(std::uint32_t job_id) {
  namespace reg = platform::registry;
  PickRead out;
  reg::RegKey key;
  const std::string path = store_keys::object_path(store_keys::kJobs, job_id);
  if (reg::open_key(reg::RootKey::CurrentUser, path, reg::Access::Read, key) != reg::Status::Ok) {
    out.failed = ReadFailure::JobKey;
    return out;
  }
  reg::Snapshot snapshot(key);
  if (key.get_dword(store_keys::kDynaPick, out.pick.outcome) != reg::Status::Ok)
    out.failed = ReadFailure::Outcome;
  else if (key.get_string(store_keys::kDynaDest, out.pick.destination) != reg::Status::Ok)
    out.failed = ReadFailure::Destination;
  return out;
}

// The pick as it stands; nothing when the job's key or its DynaPick cannot be read. A missing
// DynaDest reads as "".
[[nodiscard]] inline std::optional<Pick> read(std::uint32_t job_id) {
  PickRead got = read_values(job_id);
  if (got.failed == ReadFailure::JobKey || got.failed == ReadFailure::Outcome) return std::nullopt;
  if (got.failed == ReadFailure::Destination) got.pick.destination.clear();
  return got.pick;
}

}  // namespace spoolcore::slp_pick
