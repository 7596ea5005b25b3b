#pragma once
// What the benchmarks that fill a private store share: a set-up step that cannot fail quietly,
// object ids as key names, and keys below the product key.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace bench {

inline const std::string kProduct(spoolcore::store_keys::kProduct);

// A benchmark whose set-up failed measures nothing: it says what failed and ends.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "setup failed: %s\n", what);
  std::exit(1);
}

// An object id as its key name: eight upper-case hexadecimal digits.
inline std::string hex8(std::uint32_t id) {
  char text[9];
  std::snprintf(text, sizeof text, "%.8X", id);
  return text;
}

// The key `below` the product key (e.g. "\\Queues\\00000100"), made when missing.
inline platform::registry::RegKey create(platform::registry::RootKey root, const std::string& below) {
  platform::registry::RegKey key;
  if (platform::registry::create_key(root, kProduct + below, key) != platform::registry::Status::Ok)
    fail(below.c_str());
  return key;
}

}  // namespace bench
