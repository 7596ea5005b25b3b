/*
 * Splits backslash-separated key paths into name views and checks names against the limits in
 * key_path.h, with lengths counted by character_count. The overlong_* functions build the message
 * text for the first name that is over its length limit.
 */
#include "platform/registry/key_path.h"

#include <algorithm>

#include "platform/files/shown_input.h"
#include "platform/text/utf8.h"

namespace platform::registry {
namespace {

using text::character_count;

std::optional<std::string> overlong_text(const char* what, std::string_view name, std::size_t limit) {
  const std::size_t length = character_count(name);
  if (length <= limit) return std::nullopt;
  return std::string(what) + " \"" + files::shown_input(name) + "\" is too long: " + std::to_string(length) +
         " characters, at most " + std::to_string(limit);
}

// NUL, CR and LF cannot be written in a registry script line, so no name may hold them.
bool has_forbidden_char(std::string_view name) {
  // The explicit length 3 keeps the NUL in the set; read as a plain C string, the literal would
  // end before it.
  return name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

}  // namespace

Status split_key_path(std::string_view path, std::vector<std::string_view>& names) {
  names.clear();
  if (path.ends_with('\\')) path.remove_suffix(1);
  if (path.empty()) return Status::Ok;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (name.empty() || character_count(name) > kMaxKeyNameChars || has_forbidden_char(name))
      return Status::InvalidParameter;
    // The names are views into path, so they are valid only while the caller's text lives.
    names.push_back(name);
    if (end == std::string_view::npos) return Status::Ok;
    start = end + 1;
  }
}

bool valid_value_name(std::string_view name) {
  return character_count(name) <= kMaxValueNameChars && !has_forbidden_char(name);
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string path(base);
  // A separator goes in only between two non-empty parts: ("", "X") gives X and ("A", "") gives A.
  if (!path.empty() && !name.empty()) path += '\\';
  path += name;
  return path;
}

std::optional<std::string> overlong_key_name_text(std::string_view path) {
  // start runs up to size() inclusive, so the last name is checked even when it is empty; the loop
  // ends at size() + 1.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (auto text = overlong_text("the key name", path.substr(start, end - start), kMaxKeyNameChars)) return text;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> overlong_value_name_text(std::string_view name) {
  return overlong_text("the value name", name, kMaxValueNameChars);
}

}  // namespace platform::registry
