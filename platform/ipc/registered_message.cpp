#include "platform/ipc/registered_message.h"

namespace platform::ipc {

std::uint32_t register_message(std::string_view name) {
  if (name.empty()) return 0;
  // FNV-1a over the case-folded bytes.
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    hash = (hash ^ byte) * 16777619u;
  }
  // Fold all 32 bits into 14, so that every bit of the hash counts.
  const std::uint32_t folded = (hash ^ (hash >> 14) ^ (hash >> 28)) & 0x3FFFu;
  return 0xC000u | folded;
}

}  // namespace platform::ipc
