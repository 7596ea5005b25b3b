#include "deskpane/cache/enumeration.h"

namespace deskpane {

EnumeratedBuffer enumerate(EnumFunction function) {
  for (int attempt = 0; attempt < kEnumerationAttempts; ++attempt) {
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    if (function(nullptr, 0, &needed, &count) != ResultCode::MoreData) return {};
    EnumeratedBuffer buffer;
    buffer.bytes.assign(needed, std::byte{0});
    const ResultCode fetched = function(buffer.bytes.data(), needed, &needed, &buffer.count);
    if (fetched == ResultCode::Success) return buffer;
    if (fetched != ResultCode::MoreData) return {};
  }
  return {};
}

}  // namespace deskpane
