/*
 * Lays the ports out for EnumPorts. enum_port_info adds up each record's fixed entry plus its
 * NUL-terminated texts and refuses a short or null buffer. It then copies entries forward from the
 * buffer's start while pack_port_info places their texts downward from its end. Entries go in by
 * memcpy, so the buffer needs no particular alignment.
 */
#include "portcatcher/port_enum.h"

#include <cstring>
#include <string>

#include "portcatcher/portcatcher.h"

namespace portcatcher {
namespace {

std::uint32_t text_size(const std::string& text) { return static_cast<std::uint32_t>(text.size() + 1); }

// For level 1 and the port "Pella", this is sizeof(PORT_INFO_1) plus 6, the five letters and their
// NUL.
std::uint32_t port_info_size(const VirtualPortList& ports, const VirtualPortRecord& record, std::uint32_t level) {
  if (level == 1) return sizeof(PORT_INFO_1) + text_size(record.port_name);
  if (level == 2)
    return sizeof(PORT_INFO_2) + text_size(record.port_name) + text_size(ports.monitor_name()) +
           text_size(ports.description());
  return 0;
}

// Copies the text below `end` and returns its new place, the new end.
char* place_text(const std::string& text, char* end) {
  end -= text.size() + 1;
  std::memcpy(end, text.c_str(), text.size() + 1);
  return end;
}

char* pack_port_info(const VirtualPortList& ports, const VirtualPortRecord& record, std::uint32_t level,
                     std::uint8_t* entry, char* end) {
  if (level == 1) {
    PORT_INFO_1 info{};
    info.pName = end = place_text(record.port_name, end);
    std::memcpy(entry, &info, sizeof info);
    return end;
  }
  // Value-initialised, so fPortType and Reserved are written as zero.
  PORT_INFO_2 info{};
  info.pMonitorName = end = place_text(ports.monitor_name(), end);
  info.pDescription = end = place_text(ports.description(), end);
  info.pPortName = end = place_text(record.port_name, end);
  std::memcpy(entry, &info, sizeof info);
  return end;
}

}  // namespace

EnumResult enum_port_info(const VirtualPortList& ports, std::uint32_t level, std::uint8_t* buffer, std::uint32_t size,
                          std::uint32_t& needed, std::uint32_t& count) {
  needed = 0;
  count = 0;
  // An empty list succeeds with zero counts before the level is checked, so an unknown level is
  // refused only when ports exist.
  if (ports.records().empty()) return EnumResult::Ok;
  if (level != 1 && level != 2) return EnumResult::InvalidLevel;
  for (const auto& record : ports.records()) needed += port_info_size(ports, record, level);
  if (needed > size || buffer == nullptr) return EnumResult::BufferTooSmall;
  const std::size_t entry_size = level == 1 ? sizeof(PORT_INFO_1) : sizeof(PORT_INFO_2);
  std::uint8_t* entry = buffer;
  // Texts start at the end of the whole buffer, not at `needed`, so any unused space lies between
  // the last entry and the first text.
  char* end = reinterpret_cast<char*>(buffer) + size;
  for (const auto& record : ports.records()) {
    end = pack_port_info(ports, record, level, entry, end);
    entry += entry_size;
    ++count;
  }
  return EnumResult::Ok;
}

}  // namespace portcatcher
