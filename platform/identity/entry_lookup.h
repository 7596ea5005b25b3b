#pragma once
// Calling a reentrant account database lookup (getpwuid_r, getgrnam_r, ...): the entry points
// into a buffer of ours, grown while the entry does not fit, up to `limit` bytes. `take`
// copies what the caller needs out of the entry before the buffer goes.

#include <cerrno>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

namespace platform::identity {

template <typename Entry, typename Lookup, typename Take>
auto look_up_entry(std::size_t limit, Lookup lookup, Take take)
    -> std::optional<std::invoke_result_t<Take, const Entry&>> {
  std::vector<char> buffer(4096);
  for (;;) {
    Entry entry{};
    Entry* found = nullptr;
    int rc = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < limit) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    if (rc != 0 || found == nullptr) return std::nullopt;
    return take(entry);
  }
}

}  // namespace platform::identity
