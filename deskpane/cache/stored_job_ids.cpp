#include "deskpane/cache/stored_job_ids.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/subkeys_made.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

namespace {

// A job's key is named by its id in eight hexadecimal digits; nothing else is a job.
std::vector<std::uint32_t> job_ids_of(const std::vector<std::string>& names) {
  std::vector<std::uint32_t> ids;
  ids.reserve(names.size());
  for (const std::string& name : names) {
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id, 16);
    if (name.size() == 8 && error == std::errc() && end == name.data() + name.size()) ids.push_back(id);
  }
  return ids;
}

// The jobs' key; NotFound while no job was ever stored.
reg::Status open_jobs(reg::RegKey& jobs) {
  return reg::open_key(reg::RootKey::CurrentUser, keys::product_path(keys::kJobs), reg::Access::Read, jobs);
}

}  // namespace

std::optional<StoredJobIds> stored_job_ids() {
  reg::RegKey jobs;
  const reg::Status opened = open_jobs(jobs);
  if (opened == reg::Status::NotFound) return StoredJobIds{};
  if (opened != reg::Status::Ok) return std::nullopt;
  // The mark before the names: a key made in between is both listed and made after the mark.
  StoredJobIds stored;
  stored.mark = reg::kMarkOfNow;
  std::vector<std::string> names;
  if (reg::subkeys_made_after(jobs, stored.mark, names) != reg::Status::Ok) return std::nullopt;
  if (jobs.subkeys_with_prefix("", names) != reg::Status::Ok) return std::nullopt;
  stored.ids = job_ids_of(names);
  std::sort(stored.ids.begin(), stored.ids.end());
  return stored;
}

std::optional<std::int64_t> job_keys_mark() {
  reg::RegKey jobs;
  const reg::Status opened = open_jobs(jobs);
  if (opened == reg::Status::NotFound) return 0;  // every key made from now on is new
  if (opened != reg::Status::Ok) return std::nullopt;
  std::int64_t mark = reg::kMarkOfNow;
  std::vector<std::string> names;
  if (reg::subkeys_made_after(jobs, mark, names) != reg::Status::Ok) return std::nullopt;
  return mark;
}

std::optional<NewJobIds> stored_job_ids_since(std::int64_t mark) {
  reg::RegKey jobs;
  const reg::Status opened = open_jobs(jobs);
  if (opened == reg::Status::NotFound) return NewJobIds{{}, 0, mark};
  if (opened != reg::Status::Ok) return std::nullopt;
  NewJobIds made;
  made.mark = mark;
  std::vector<std::string> names;
  if (reg::subkeys_made_after(jobs, made.mark, names) != reg::Status::Ok ||
      jobs.subkey_count(made.stored) != reg::Status::Ok)
    return std::nullopt;
  made.ids = job_ids_of(names);
  return made;
}

}  // namespace deskpane
