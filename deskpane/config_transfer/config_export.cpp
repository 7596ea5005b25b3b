#include "deskpane/config_transfer/config_export.h"

#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "deskpane/cache/record_fields.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/reg_destination.h"
#include "spoolcore/store/reg_host.h"
#include "spoolcore/store/reg_queue.h"

namespace deskpane {
namespace {

namespace keys = spoolcore::store_keys;

// The values of each block, in the order a script lists them; the library's field table of
// the kind says which record field holds each. A queue's Transformations and its round-robin
// position are no part of a configuration.
constexpr std::array kQueueValues{keys::kCopyCount,      keys::kDestinationType,   keys::kPrintOptions,
                                  keys::kSchedule,       keys::kQueueDestinations, keys::kProtocol,
                                  keys::kNameValuePairs, keys::kObjectName,        keys::kIsDynamic};
constexpr std::array kDestinationValues{keys::kPort,      keys::kProtocol,       keys::kHost,      keys::kDestId,
                                        keys::kIsDynamic, keys::kNameValuePairs, keys::kObjectName};
constexpr std::array kHostValues{keys::kTimeout, keys::kAddress, keys::kObjectName};

// Each name is a value of the kind that callers of the library see: the identifier, or one
// that the record carries and so the cached object holds.
// (Found by index: the sanitizers' checks make a null pointer test no constant expression.)
template <class Kind, class Fields, std::size_t N>
constexpr bool all_held(const Fields& members, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) {
    bool held = false;
    for (const auto& field : Kind::kFields) {
      if (field.value_name != name) continue;
      held = field.is_identifier() || (field.in_record() && member_index(members, field) < members.size());
    }
    if (!held) return false;
  }
  return true;
}
static_assert(all_held<spoolcore::QueueKind>(kQueueFields, kQueueValues));
static_assert(all_held<spoolcore::DestinationKind>(kDestinationFields, kDestinationValues));
static_assert(all_held<spoolcore::HostKind>(kHostFields, kHostValues));

// The line that opens the key `below` the user's product key.
std::string key_line(std::string_view below) { return "[HKEY_CURRENT_USER\\" + keys::product_path(below) + "]"; }

std::string key_line(std::string_view list, std::uint32_t id) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%.8x", static_cast<unsigned>(id));
  return key_line(std::string(list) + "\\" + hex);
}

std::string dword_line(std::string_view name, std::uint32_t value) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%.8x", static_cast<unsigned>(value));
  return "\"" + std::string(name) + "\"=dword:" + hex;
}

// A text that cannot stand between quote marks on one line (a line break, a NUL) is written as
// hex(1), the bytes of the REG_SZ with its NUL, so that it reads back exactly.
bool needs_hex(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

std::string text_data(std::string_view text) {
  if (needs_hex(text)) {
    std::string out = "hex(1):";
    char byte[4];
    for (unsigned char c : text) {
      std::snprintf(byte, sizeof byte, "%02x,", c);
      out += byte;
    }
    return out + "00";
  }
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string text_line(std::string_view name, std::string_view text) {
  const std::string shown = name.empty() ? "@" : "\"" + std::string(name) + "\"";
  return shown + "=" + text_data(text);
}

// One block: the object's key, a line per value (a text, a number, or the identifier) as the
// object holds it, and an empty line.
template <class Kind, class Object, class Fields>
void export_block(std::string_view list, const Object& object, const Fields& members,
                  std::span<const std::string_view> names, ScriptLines& lines) {
  lines.push_back(key_line(list, object.Id));
  for (std::string_view name : names) {
    const auto& field = *spoolcore::find_field(Kind::kFields, name);
    if (field.is_identifier()) {
      lines.push_back(dword_line(name, object.Id));
      continue;
    }
    const auto& member = members[member_index(members, field)];
    if (member.text)
      lines.push_back(text_line(name, object.*member.text));
    else
      lines.push_back(dword_line(name, object.*member.number));
  }
  lines.emplace_back();
}

}  // namespace

void ExportQueueReg(const TcvnQueue& queue, ScriptLines& lines) {
  export_block<spoolcore::QueueKind>(keys::kQueues, queue, kQueueFields, kQueueValues, lines);
}

void ExportDestinationReg(const TcvnDestination& destination, ScriptLines& lines) {
  export_block<spoolcore::DestinationKind>(keys::kDestinations, destination, kDestinationFields, kDestinationValues,
                                           lines);
}

void ExportHostReg(const TcvnHost& host, ScriptLines& lines) {
  export_block<spoolcore::HostKind>(keys::kHosts, host, kHostFields, kHostValues, lines);
}

namespace {

// A deleted object is gone from the store at the next save; exporting it would bring it back.
template <class T, class Block>
void export_list(const ObjectList<T>& list, std::string_view key, Block block, ScriptLines& lines) {
  lines.push_back(key_line(key));
  lines.emplace_back();
  for (const auto& object : list) {
    if (!object->is_deleted()) block(*object, lines);
  }
}

}  // namespace

ScriptLines export_lines(const TcvnObjectMgr& cache) {
  ScriptLines lines{"REGEDIT4", "", key_line(""), dword_line(keys::kFirstRun, 0), ""};
  export_list(cache.QueueObjects, keys::kQueues, ExportQueueReg, lines);
  export_list(cache.DestinationObjects, keys::kDestinations, ExportDestinationReg, lines);
  export_list(cache.HostObjects, keys::kHosts, ExportHostReg, lines);
  return lines;
}

std::string join_script_lines(const ScriptLines& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace deskpane
