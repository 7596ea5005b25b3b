#include "deskpane/config_transfer/config_export.h"

#include <cstdio>
#include <string_view>

namespace deskpane {
namespace {

constexpr std::string_view kProductKey = "[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor";

std::string key_line(std::string_view list, std::uint32_t id) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%.8x", static_cast<unsigned>(id));
  return std::string(kProductKey) + "\\" + std::string(list) + "\\" + hex + "]";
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

}  // namespace

void ExportQueueReg(const TcvnQueue& queue, ScriptLines& lines) {
  lines.push_back(key_line("Queues", queue.Id));
  lines.push_back(dword_line("CopyCount", queue.CopyCount));
  lines.push_back(dword_line("DestinationType", queue.DestinationType));
  lines.push_back(dword_line("PrintOptions", queue.PrintOptions));
  lines.push_back(dword_line("Schedule", queue.Schedule));
  lines.push_back(text_line("Destinations", queue.Destinations));
  lines.push_back(dword_line("Protocol", queue.Protocol));
  lines.push_back(text_line("NameValuePairs", queue.NameValuePairs));
  lines.push_back(text_line("", queue.Name));
  lines.push_back(dword_line("IsDynamic", queue.IsDynamic));
  lines.emplace_back();
}

void ExportDestinationReg(const TcvnDestination& destination, ScriptLines& lines) {
  lines.push_back(key_line("Destinations", destination.Id));
  lines.push_back(dword_line("Port", destination.Port));
  lines.push_back(dword_line("Protocol", destination.Protocol));
  lines.push_back(dword_line("Host", destination.Host));
  lines.push_back(dword_line("DestID", destination.Id));
  lines.push_back(dword_line("IsDynamic", destination.IsDynamic));
  lines.push_back(text_line("NameValuePairs", destination.NameValuePairs));
  lines.push_back(text_line("", destination.Name));
  lines.emplace_back();
}

void ExportHostReg(const TcvnHost& host, ScriptLines& lines) {
  lines.push_back(key_line("Hosts", host.Id));
  lines.push_back(dword_line("Timeout", host.Timeout));
  lines.push_back(text_line("Address", host.Address));
  lines.push_back(text_line("", host.Name));
  lines.emplace_back();
}

namespace {

// A deleted object is gone from the store at the next save; exporting it would bring it back.
template <class T, class Block>
void export_list(const ObjectList<T>& list, std::string_view key, Block block, ScriptLines& lines) {
  lines.push_back(std::string(kProductKey) + "\\" + std::string(key) + "]");
  lines.emplace_back();
  for (const auto& object : list) {
    if (!object->IsDeleted()) block(*object, lines);
  }
}

}  // namespace

ScriptLines ExportLines(const TcvnObjectMgr& cache) {
  ScriptLines lines{"REGEDIT4", "", std::string(kProductKey) + "]", dword_line("FirstRun", 0), ""};
  export_list(cache.QueueObjects, "Queues", ExportQueueReg, lines);
  export_list(cache.DestinationObjects, "Destinations", ExportDestinationReg, lines);
  export_list(cache.HostObjects, "Hosts", ExportHostReg, lines);
  return lines;
}

std::string JoinScriptLines(const ScriptLines& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace deskpane
