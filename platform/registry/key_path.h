#pragma once
// Splitting and checking key paths ("Software\Corvane\Pellanor") and value names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry {

inline constexpr std::size_t kMaxKeyNameChars = 255;
inline constexpr std::size_t kMaxValueNameChars = 16383;
// Keys lie at most this many levels below their hive's root key.
inline constexpr std::size_t kMaxKeyDepth = 512;

// The names of a path separated by "\". One trailing "\" is allowed; an empty name elsewhere,
// a name longer than 255 characters or one holding a NUL, CR or LF gives InvalidParameter.
Status split_key_path(std::string_view path, std::vector<std::string_view>& names);

// A value name may hold anything but a NUL, CR or LF, up to 16383 characters.
bool valid_value_name(std::string_view name);

std::string join_path(std::string_view base, std::string_view name);

// For messages: 'the key name "..." is too long: 300 characters, at most 255' for the first
// name of the path over the limit (shown with at most 200 characters), or nothing.
std::optional<std::string> overlong_key_name_text(std::string_view path);
// The same for a value name over 16383 characters.
std::optional<std::string> overlong_value_name_text(std::string_view name);

}  // namespace platform::registry
