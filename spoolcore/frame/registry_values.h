#pragma once
// Typed reads and writes of object values. The reading rules that make an object load or not:
// - a missing value is not an error: it reads as the default;
// - a value of another registry type is an error (the object does not load), whatever its
//   size: a text in a number field, or a REG_EXPAND_SZ / REG_MULTI_SZ / REG_DWORD in a text
//   field;
// - a text is taken up to its first NUL, so it always comes back terminated.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace spoolcore {

using platform::registry::RegKey;

// REG_DWORD, or the default when the value is missing. False (out untouched) for another type.
[[nodiscard]] bool read_dword(const RegKey& key, std::string_view name, std::uint32_t& out, std::uint32_t fallback);

// REG_SZ of any length, or the default when the value is missing or unreadable. False (out
// untouched) for another type.
[[nodiscard]] bool read_string(const RegKey& key, std::string_view name, std::string& out, std::string_view fallback);

[[nodiscard]] bool write_dword(const RegKey& key, std::string_view name, std::uint32_t value);
[[nodiscard]] bool write_string(const RegKey& key, std::string_view name, std::string_view text);

// A value of any type read into a buffer of `buffer_size` bytes, as text up to its first NUL;
// nothing when it is missing or larger than the buffer. For the few values whose type is
// not checked (SpoolPath, HostName).
[[nodiscard]] std::optional<std::string> read_text_of_any_type(const RegKey& key, std::string_view name,
                                                               std::size_t buffer_size);

// The bytes of a value as text: up to the first NUL, never past `size`.
std::string text_of_bytes(const std::byte* data, std::size_t size);

}  // namespace spoolcore
