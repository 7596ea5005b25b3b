#pragma once
// The datagrams between processes, fixed and versioned. All numbers little-endian.
//   posted message (32 bytes): magic "PLQM", version u16 = 1, reserved u16 = 0,
//                              message u32, reserved u32 = 0, wParam u64, lParam u64
//   event operation (8 bytes): magic "PLEV", version u16 = 1, operation u16 (1 set, 2 reset)
// Anything else (other size, magic, version or a reserved field not 0) is dropped by the receiver.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform::ipc::wire {

inline constexpr std::size_t kMessageSize = 32;
inline constexpr std::size_t kEventOpSize = 8;

struct MessageFields {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
};

enum class EventOp : std::uint16_t { Set = 1, Reset = 2 };

std::array<std::byte, kMessageSize> encode_message(const MessageFields& fields);
std::optional<MessageFields> decode_message(std::span<const std::byte> datagram);

std::array<std::byte, kEventOpSize> encode_event_op(EventOp op);
std::optional<EventOp> decode_event_op(std::span<const std::byte> datagram);

}  // namespace platform::ipc::wire
