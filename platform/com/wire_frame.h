#pragma once
// How calls and their results travel on an object's connection. Every frame is a 4-byte
// little-endian body length and the body:
//   call:   dispatch id (u32), argument count (u32), each argument as length (u32) and bytes
//   reply:  HRESULT (i32), value count (u32), each value as length (u32) and bytes
// The server greets each new connection with a reply: S_OK once the object exists, or the
// failure that kept it from being made. Texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

namespace platform::com {

// A body larger than this ends the connection: no call of ours comes near it.
inline constexpr std::size_t kMaxFrameBody = 1 << 20;

struct Call {
  std::uint32_t dispid = 0;
  std::vector<std::string> args;
};

struct Reply {
  HRESULT hr = S_OK;
  std::vector<std::string> values;
};

// Whole frames, length included.
std::string encode(const Call& call);
std::string encode(const Reply& reply);
[[nodiscard]] std::optional<Call> decode_call(std::string_view body);
std::optional<Reply> decode_reply(std::string_view body);

// Cuts a byte stream into frame bodies.
class FrameReader {
 public:
  void append(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole body, if one has arrived.
  [[nodiscard]] std::optional<std::string> next();
  // A frame announced a body larger than kMaxFrameBody: the stream cannot be trusted.
  [[nodiscard]] bool broken() const { return broken_; }

 private:
  std::string buffer_;
  bool broken_ = false;
};

}  // namespace platform::com
