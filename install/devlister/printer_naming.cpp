#include "install/devlister/printer_naming.h"

#include "install/portwright/name_match.h"
#include "platform/spooler/printer_admin.h"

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

// The length of the UTF-8 character that begins with `lead`, 0 when it begins none.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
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
    queue = cut(base, kQueueBytes - suffix.size()) + suffix;
  }
  return queue;
}

bool is_clean_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequence_length(lead);
    if (length == 0 || i + length > text.size() || lead < 0x20 || lead == 0x7F) return false;
    for (std::size_t k = 1; k < length; ++k)
      if (!continuation(static_cast<unsigned char>(text[i + k]))) return false;
    // No overlong three-byte forms, surrogates or code points above U+10FFFF.
    const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
      return false;
    i += length;
  }
  return true;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!continuation(static_cast<unsigned char>(c))) ++count;
  return count;
}

}  // namespace devlister
