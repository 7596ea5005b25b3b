/*
 * Turns posted messages and event operations into fixed little-endian datagrams and back. The
 * encoders fill a zeroed array, so every reserved byte goes out as 0. The decoders check size,
 * magic, version and reserved fields, and answer nothing for anything else, so a receiver drops a
 * foreign datagram without trusting its fields.
 */
#include "platform/ipc/wire_format.h"

namespace platform::ipc::wire {
namespace {

constexpr std::uint32_t kMessageMagic = 0x4D514C50;  // "PLQM" as it reads in the datagram
constexpr std::uint32_t kEventMagic = 0x56454C50;    // "PLEV"
constexpr std::uint16_t kVersion = 1;

template <typename T>
void put(std::byte* at, T value) {
  // Writes the low byte first whatever the host's byte order; a u16 of 1 becomes the bytes 01 00.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    at[i] = static_cast<std::byte>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <typename T>
T get(const std::byte* at) {
  std::uint64_t value = 0;
  // The mirror of put: it gathers exactly sizeof(T) bytes, least significant first.
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return static_cast<T>(value);
}

}  // namespace

std::array<std::byte, kMessageSize> encode_message(const MessageFields& fields) {
  // Value-initialised, so the reserved bytes 6–7 and 12–15 are already 0.
  std::array<std::byte, kMessageSize> out{};
  put<std::uint32_t>(&out[0], kMessageMagic);
  put<std::uint16_t>(&out[4], kVersion);
  put<std::uint32_t>(&out[8], fields.message);
  put<std::uint64_t>(&out[16], fields.wparam);
  put<std::uint64_t>(&out[24], fields.lparam);
  return out;
}

std::optional<MessageFields> decode_message(std::span<const std::byte> in) {
  // Bytes 6–7 and 12–15 are the reserved fields; a nonzero one makes the datagram unknown.
  if (in.size() != kMessageSize || get<std::uint32_t>(&in[0]) != kMessageMagic ||
      get<std::uint16_t>(&in[4]) != kVersion || get<std::uint16_t>(&in[6]) != 0 || get<std::uint32_t>(&in[12]) != 0)
    return std::nullopt;
  return MessageFields{get<std::uint32_t>(&in[8]), get<std::uint64_t>(&in[16]), get<std::uint64_t>(&in[24])};
}

std::array<std::byte, kEventOpSize> encode_event_op(EventOp op) {
  std::array<std::byte, kEventOpSize> out{};
  put<std::uint32_t>(&out[0], kEventMagic);
  put<std::uint16_t>(&out[4], kVersion);
  put<std::uint16_t>(&out[6], static_cast<std::uint16_t>(op));
  return out;
}

std::optional<EventOp> decode_event_op(std::span<const std::byte> in) {
  if (in.size() != kEventOpSize || get<std::uint32_t>(&in[0]) != kEventMagic || get<std::uint16_t>(&in[4]) != kVersion)
    return std::nullopt;
  auto op = get<std::uint16_t>(&in[6]);
  // Only 1 and 2 name an operation; any other value is rejected rather than cast to an EventOp
  // without a name.
  if (op != static_cast<std::uint16_t>(EventOp::Set) && op != static_cast<std::uint16_t>(EventOp::Reset))
    return std::nullopt;
  return static_cast<EventOp>(op);
}

}  // namespace platform::ipc::wire
