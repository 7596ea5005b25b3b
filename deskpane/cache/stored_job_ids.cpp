#include "deskpane/cache/stored_job_ids.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

std::optional<std::vector<std::uint32_t>> stored_job_ids() {
  reg::RegKey jobs;
  const reg::Status opened =
      reg::open_key(reg::RootKey::CurrentUser, keys::product_path(keys::kJobs), reg::Access::Read, jobs);
  if (opened == reg::Status::NotFound) return std::vector<std::uint32_t>{};
  if (opened != reg::Status::Ok) return std::nullopt;
  std::vector<std::string> names;
  if (jobs.subkeys_with_prefix("", names) != reg::Status::Ok) return std::nullopt;
  std::vector<std::uint32_t> ids;
  ids.reserve(names.size());
  for (const std::string& name : names) {
    // A job's key is named by its id in eight hexadecimal digits; nothing else is a job.
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id, 16);
    if (name.size() == 8 && error == std::errc() && end == name.data() + name.size()) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace deskpane
