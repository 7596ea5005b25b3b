// Writing registry scripts: one section per key, depth first in enumeration order.
#include <cstdio>
#include <vector>

#include "platform/registry/dword_data.h"
#include "platform/registry/hive.h"
#include "platform/registry/key_path.h"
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
    std::string prefix =
        value.type == ValueType::Binary ? "hex:" : "hex(" + std::to_string(static_cast<unsigned>(value.type)) + "):";
    append_hex(prefix, value.data, out);
  }
  out += '\n';
}

// One key's section: its header and its values.
Status append_section(const RegKey& key, std::string& out) {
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
  return Status::Ok;
}

// A key whose section is written, with the subkeys still to write below it. All names are
// taken first: writing a subkey must not disturb the enumeration here.
struct Level {
  RegKey key;
  std::vector<std::string> subkeys;
  std::size_t next = 0;
};

Status enter(RegKey key, std::string& out, std::vector<Level>& levels) {
  if (Status status = append_section(key, out); status != Status::Ok) return status;
  Level level{std::move(key), {}, 0};
  std::string name;
  Status status;
  for (std::uint32_t i = 0; (status = level.key.enum_key(i, name)) == Status::Ok; ++i) level.subkeys.push_back(name);
  if (status != Status::NoMoreItems) return status;
  levels.push_back(std::move(level));
  return Status::Ok;
}

// Depth first, with the path down to the current key kept in `levels` rather than on the
// call stack: a hive damaged into a chain of any length cannot exhaust the stack, and one
// deeper than any key the registry makes is refused.
Status append_tree(RegKey top, std::string& out) {
  std::vector<Level> levels;
  if (Status status = enter(std::move(top), out, levels); status != Status::Ok) return status;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.subkeys.size()) {
      levels.pop_back();
      continue;
    }
    RegKey child;
    Status status = level.key.open(level.subkeys[level.next++], Access::Read, child);
    if (status == Status::NotFound) continue;  // deleted meanwhile by another process
    if (status != Status::Ok) return status;
    if (levels.size() > kMaxKeyDepth + 1) {  // one level more below HKEY_USERS, whose subkeys are hives
      set_last_hive_error(Status::BadDatabase, child.path().substr(0, 200) + "...: the hive holds keys deeper than " +
                                                   std::to_string(kMaxKeyDepth) + " levels");
      return Status::BadDatabase;
    }
    if (status = enter(std::move(child), out, levels); status != Status::Ok) return status;
  }
  return Status::Ok;
}

}  // namespace

Status export_script(const RegKey& key, std::string& out) {
  if (!key) return Status::InvalidHandle;
  Snapshot snapshot(key);  // one state of the hive, read quickly (none for HKEY_USERS itself)
  out += "REGEDIT4\n\n";
  RegKey top;
  if (Status status = key.open("", Access::Read, top); status != Status::Ok) return status;
  return append_tree(std::move(top), out);
}

Status export_script(std::string_view full_path, std::string& out) {
  RegKey key;
  if (Status status = open_key(full_path, Access::Read, key); status != Status::Ok) return status;
  return export_script(key, out);
}

}  // namespace platform::registry
