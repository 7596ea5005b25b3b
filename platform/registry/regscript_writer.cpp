// Writing registry scripts: one section per key, depth first in enumeration order.
#include <cstdio>

#include "platform/registry/dword_data.h"
#include "platform/registry/regscript.h"

namespace platform::registry {
namespace {

constexpr std::size_t kHexLineWidth = 76;

void append_quoted(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// A text that reads back the same from between quotes: one final NUL, no other NUL, no line
// break.
bool is_plain_text(const std::vector<std::byte>& data) {
  if (data.empty() || data.back() != std::byte{0}) return false;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    auto c = static_cast<char>(data[i]);
    if (c == '\0' || c == '\r' || c == '\n') return false;
  }
  return true;
}

// Hex data in lines of at most 76 characters, each but the last ending in "\".
void append_hex(std::string_view prefix, const std::vector<std::byte>& data, std::string& out) {
  out += prefix;
  std::size_t line_start = out.rfind('\n') + 1;  // 0 when `out` holds one line
  char byte_text[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte_text, sizeof byte_text, "%02x", static_cast<unsigned>(data[i]));
    if (out.size() - line_start + 3 > kHexLineWidth) {
      out += "\\\n  ";
      line_start = out.size() - 2;
    }
    out += byte_text;
    if (i + 1 < data.size()) out += ',';
  }
}

void append_value(const std::string& name, const Value& value, std::string& out) {
  if (name.empty())
    out += '@';
  else
    append_quoted(name, out);
  out += '=';
  if (value.type == ValueType::Sz && is_plain_text(value.data)) {
    append_quoted({reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1}, out);
  } else if (value.type == ValueType::Dword && value.data.size() == 4) {
    char text[20];
    std::snprintf(text, sizeof text, "dword:%08x", dword_value(value.data));
    out += text;
  } else {
    std::string prefix = value.type == ValueType::Binary
                             ? "hex:"
                             : "hex(" + std::to_string(static_cast<unsigned>(value.type)) + "):";
    append_hex(prefix, value.data, out);
  }
  out += '\n';
}

Status append_key(const RegKey& key, std::string& out) {
  out += '[';
  out += key.path();
  out += "]\n";
  std::string name;
  Value value;
  Status status;
  for (std::uint32_t i = 0; (status = key.enum_value(i, name, &value)) == Status::Ok; ++i)
    append_value(name, value, out);
  if (status != Status::NoMoreItems) return status;
  out += '\n';
  // All names first: descending into a subkey must not disturb the enumeration here.
  std::vector<std::string> subkeys;
  for (std::uint32_t i = 0; (status = key.enum_key(i, name)) == Status::Ok; ++i) subkeys.push_back(name);
  if (status != Status::NoMoreItems) return status;
  for (const std::string& subkey : subkeys) {
    RegKey child;
    status = key.open(subkey, Access::Read, child);
    if (status == Status::NotFound) continue;  // deleted meanwhile by another process
    if (status != Status::Ok) return status;
    if (status = append_key(child, out); status != Status::Ok) return status;
  }
  return Status::Ok;
}

}  // namespace

Status export_script(const RegKey& key, std::string& out) {
  if (!key) return Status::InvalidHandle;
  Snapshot snapshot(key);  // one state of the hive, read quickly (none for HKEY_USERS itself)
  out += "REGEDIT4\n\n";
  return append_key(key, out);
}

Status export_script(std::string_view full_path, std::string& out) {
  RegKey key;
  if (Status status = open_key(full_path, Access::Read, key); status != Status::Ok) return status;
  return export_script(key, out);
}

}  // namespace platform::registry
