/*
 * Builds "<kind>-<name>" as a file name. Each byte outside letters, digits, '_' and '-' becomes
 * '%' followed by two uppercase hex digits, and the limit is checked after escaping.
 */
#include "platform/ipc/object_name.h"

namespace platform::ipc {
namespace {

// Leaves room below NAME_MAX for a suffix such as ".lock".
constexpr std::size_t kMaxFileName = 240;

bool kept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::optional<std::string> object_file_name(std::string_view kind, std::string_view name) {
  if (name.empty()) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(kind);
  out += '-';
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (kept(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  // Example: kind event with 80 escaped bytes gives 6 + 240 = 246 characters, so the name is
  // refused.
  if (out.size() > kMaxFileName) return std::nullopt;
  return out;
}

}  // namespace platform::ipc
