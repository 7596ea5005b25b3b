#include "platform/registry/key_path.h"

#include <cstdint>

namespace platform::registry {
namespace {

std::size_t utf8_chars(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// NUL, CR and LF cannot be written in a registry script line, so no name may hold them.
bool has_forbidden_char(std::string_view name) {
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
    if (name.empty() || utf8_chars(name) > kMaxKeyNameChars || has_forbidden_char(name))
      return Status::InvalidParameter;
    names.push_back(name);
    if (end == std::string_view::npos) return Status::Ok;
    start = end + 1;
  }
}

bool valid_value_name(std::string_view name) {
  return utf8_chars(name) <= kMaxValueNameChars && !has_forbidden_char(name);
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string path(base);
  if (!path.empty() && !name.empty()) path += '\\';
  path += name;
  return path;
}

}  // namespace platform::registry
