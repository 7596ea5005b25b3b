#pragma once
// The installation folder as the set-up writes it: TargetDir of the product key in the machine
// hive, often enclosed in double quotes. The one reader of it, for the library and for our
// own programs (the installation tools). Header only.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace spoolcore::installation {

// A value that begins with a double quote starts after it and ends before its last double
// quote, when there is one after the first character; any other value is taken whole.
inline std::string without_quotes(std::string text) {
  if (text.empty() || text.front() != '"') return text;
  text.erase(0, 1);
  if (auto last = text.rfind('"'); last != std::string::npos) text.erase(last);
  return text;
}

// TargetDir without enclosing double quotes; "" when it is missing, not REG_SZ, or does not
// fit a buffer of `buffer_size` bytes with its NUL.
inline std::string read_folder(std::size_t buffer_size) {
  namespace reg = platform::registry;
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::LocalMachine, store_keys::kProduct, reg::Access::Read, key) != reg::Status::Ok)
    return {};
  std::array<std::byte, 1024> buffer{};
  reg::ValueInfo info;
  if (key.query_value(store_keys::kTargetDir, info, buffer) != reg::Status::Ok || info.type != reg::ValueType::Sz)
    return {};
  const char* text = reinterpret_cast<const char*>(buffer.data());
  const void* nul = std::memchr(text, '\0', info.size);
  std::string folder = without_quotes(std::string(text, nul ? static_cast<const char*>(nul) - text : info.size));
  if (folder.size() >= buffer_size) return {};
  return folder;
}

}  // namespace spoolcore::installation
