/*
 * Runs the size-then-fetch enumeration loop and picks the buffer size for listing the same list
 * again.
 */
#include "deskpane/cache/enumeration.h"

#include <limits>

namespace deskpane {

EnumeratedBuffer enumerate(EnumFunction function, std::uint32_t size_hint) {
  std::uint32_t size = size_hint;
  for (int attempt = 0; attempt < kEnumerationAttempts; ++attempt) {
    EnumeratedBuffer buffer;
    buffer.bytes.resize(size);
    std::uint32_t needed = 0;
    const ResultCode result = function(size ? buffer.bytes.data() : nullptr, size, &needed, &buffer.count);
    if (result == ResultCode::Success) {
      buffer.needed = needed;
      return buffer;  // its texts lie at the buffer's end: it keeps its size
    }
    // Anything but MoreData, or a MoreData asking for no more than was given, ends the loop with
    // an empty buffer.
    if (result != ResultCode::MoreData || needed <= size) return {};
    size = needed;
  }
  return {};
}

std::uint32_t size_hint_after(std::uint32_t needed) {
  // 8000 bytes give 8000 + 1000 + 4096 = 13096; past the 32-bit range the bare size is kept.
  const std::uint64_t hint = std::uint64_t{needed} + needed / 8 + 4096;
  return hint > std::numeric_limits<std::uint32_t>::max() ? needed : static_cast<std::uint32_t>(hint);
}

}  // namespace deskpane
