#pragma once
// REG_DWORD data: a number in four bytes, little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::registry {

inline std::array<std::byte, 4> dword_bytes(std::uint32_t value) {
  return {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF), std::byte((value >> 16) & 0xFF),
          std::byte((value >> 24) & 0xFF)};
}

// The number held in the first four bytes of `data`, which the caller has checked are there.
inline std::uint32_t dword_value(std::span<const std::byte> data) {
  return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
         static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

}  // namespace platform::registry
