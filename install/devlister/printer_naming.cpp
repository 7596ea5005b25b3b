/*
 * Turns a printer's display name into a CUPS queue name: each byte the spooler rejects as a
 * one-byte queue name becomes '_', and the result is cut to 127 bytes. unique_queue_name then adds
 * "_2", "_3", ... until names_match finds no taken queue. is_clean_text is a separate check for
 * valid UTF-8 without control bytes.
 */
#include "install/devlister/printer_naming.h"

#include "install/portwright/name_match.h"
#include "platform/spooler/printer_admin.h"
#include "platform/text/utf8.h"

namespace devlister {
namespace {

constexpr std::size_t kQueueBytes = 127;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// At most `bytes` bytes of the text, ending on a character boundary.
std::string cut(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && continuation(static_cast<unsigned char>(text[end]))) --end;
  text.resize(end);
  return text;
}

bool taken_already(std::string_view queue, const std::vector<std::string>& taken) {
  for (const auto& name : taken)
    if (portwright::names_match(queue, name)) return true;
  return false;
}

}  // namespace

std::string queue_name_for(std::string_view printer_name) {
  std::string queue;
  for (char c : printer_name) queue += platform::spooler::is_valid_queue_name(std::string_view(&c, 1)) ? c : '_';
  return cut(std::move(queue), kQueueBytes);
}

std::string unique_queue_name(std::string_view printer_name, const std::vector<std::string>& taken) {
  const std::string base = queue_name_for(printer_name);
  std::string queue = base;
  for (int n = 2; taken_already(queue, taken); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    // The base is cut shorter by the suffix's own length, so "_10" and longer suffixes still keep
    // the name within 127 bytes.
    queue = cut(base, kQueueBytes - suffix.size()) + suffix;
  }
  return queue;
}

bool is_clean_text(std::string_view text) {
  if (!platform::text::is_valid_utf8(text)) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace devlister
