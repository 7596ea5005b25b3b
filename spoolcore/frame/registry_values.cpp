#include "spoolcore/frame/registry_values.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace spoolcore {

namespace reg = platform::registry;

namespace {

constexpr std::size_t kTextBuffer = 1024;
constexpr std::uint32_t kGrowStep = 4096;

}  // namespace

std::string text_of_bytes(const std::byte* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(text, '\0', size);
  return std::string(text, nul ? static_cast<const char*>(nul) - text : size);
}

bool read_dword(const RegKey& key, std::string_view name, std::uint32_t& out, std::uint32_t fallback) {
  // The type decides first: a text of any length in a number field fails the load rather
  // than reading as the default that the next save would write over it.
  std::array<std::byte, 4> buffer{};
  reg::ValueInfo info;
  reg::Status status = key.query_value(name, info, buffer);
  if (status == reg::Status::MoreData && info.type == reg::ValueType::None) {
    // The type of a too-large value comes from a size-only query.
    if (key.query_value(name, info) != reg::Status::Ok) status = reg::Status::NotFound;
  }
  if (status != reg::Status::Ok && status != reg::Status::MoreData) {
    out = fallback;
    return true;
  }
  if (info.type != reg::ValueType::Dword) return false;
  if (status != reg::Status::Ok || info.size != buffer.size()) {
    out = fallback;
    return true;
  }
  std::uint32_t value;
  std::memcpy(&value, buffer.data(), sizeof value);
  out = value;
  return true;
}

bool read_string(const RegKey& key, std::string_view name, std::string& out, std::string_view fallback) {
  std::array<std::byte, kTextBuffer> small;  // only the bytes reported are read
  reg::ValueInfo info;
  reg::Status status = key.query_value(name, info, small);
  if (status == reg::Status::Ok) {
    if (info.type != reg::ValueType::Sz) return false;
    out = text_of_bytes(small.data(), info.size);
    return true;
  }
  if (status != reg::Status::MoreData) {
    out = fallback;
    return true;
  }
  if (info.type != reg::ValueType::Sz && info.type != reg::ValueType::None) return false;
  // A long text: grow to the size reported until it fits (the value may grow meanwhile).
  try {
    std::vector<std::byte> large;
    std::uint32_t previous = kTextBuffer;
    while (status == reg::Status::MoreData) {
      std::uint32_t next = info.size >= previous ? info.size : previous + kGrowStep;
      large.assign(next, std::byte{0});
      previous = next;
      status = key.query_value(name, info, large);
    }
    if (status != reg::Status::Ok) {
      out = fallback;
      return true;
    }
    if (info.type != reg::ValueType::Sz) return false;
    out = text_of_bytes(large.data(), info.size);
    return true;
  } catch (const std::bad_alloc&) {
    out = fallback;
    return true;
  }
}

bool write_dword(const RegKey& key, std::string_view name, std::uint32_t value) {
  return key.set_dword(name, value) == reg::Status::Ok;
}

bool write_string(const RegKey& key, std::string_view name, std::string_view text) {
  return key.set_string(name, text, reg::ValueType::Sz) == reg::Status::Ok;
}

std::optional<std::string> read_text_of_any_type(const RegKey& key, std::string_view name, std::size_t buffer_size) {
  std::vector<std::byte> buffer(buffer_size);
  reg::ValueInfo info;
  if (key.query_value(name, info, buffer) != reg::Status::Ok) return std::nullopt;
  return text_of_bytes(buffer.data(), std::min<std::size_t>(info.size, buffer.size()));
}

}  // namespace spoolcore
