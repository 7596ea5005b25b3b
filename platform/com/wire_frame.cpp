/*
 * Encodes calls and replies as length-prefixed frames and decodes them again, all in little-endian
 * u32 fields. encode writes a body of a head value plus counted texts and wraps it with framed.
 * decode_call and decode_reply parse the body alone and fail on any shortfall or leftover byte.
 * FrameReader::next peels whole bodies off its buffer and marks the stream broken for good once a
 * length exceeds kMaxFrameBody.
 */
#include "platform/com/wire_frame.h"

namespace platform::com {
namespace {

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift & 0xFF));
}

// Builds the value from byte 3 down to byte 0, so it reverses put_u32. With fewer than 4 bytes it
// fails and consumes nothing.
bool take_u32(std::string_view& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(in[static_cast<std::size_t>(i)]);
  in.remove_prefix(4);
  return true;
}

void put_texts(std::string& out, const std::vector<std::string>& texts) {
  put_u32(out, static_cast<std::uint32_t>(texts.size()));
  for (const std::string& text : texts) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
  }
}

// The rest of the body must be exactly the counted texts.
bool take_texts(std::string_view in, std::vector<std::string>& texts) {
  std::uint32_t count = 0;
  if (!take_u32(in, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    // The size check means a length larger than the bytes left fails instead of reading past the
    // end. A huge count fails at the first missing length.
    if (!take_u32(in, length) || in.size() < length) return false;
    texts.emplace_back(in.substr(0, length));
    in.remove_prefix(length);
  }
  // Leftover bytes after the last counted text make the whole body invalid.
  return in.empty();
}

std::string framed(const std::string& body) {
  std::string frame;
  put_u32(frame, static_cast<std::uint32_t>(body.size()));
  return frame + body;
}

}  // namespace

std::string encode(const Call& call) {
  std::string body;
  put_u32(body, call.dispid);
  put_texts(body, call.args);
  return framed(body);
}

std::string encode(const Reply& reply) {
  std::string body;
  // The HRESULT's bits travel unchanged as u32 and are cast back to HRESULT in decode_reply.
  put_u32(body, static_cast<std::uint32_t>(reply.hr));
  put_texts(body, reply.values);
  return framed(body);
}

std::optional<Call> decode_call(std::string_view body) {
  Call call;
  if (!take_u32(body, call.dispid) || !take_texts(body, call.args)) return std::nullopt;
  return call;
}

std::optional<Reply> decode_reply(std::string_view body) {
  Reply reply;
  std::uint32_t hr = 0;
  if (!take_u32(body, hr) || !take_texts(body, reply.values)) return std::nullopt;
  reply.hr = static_cast<HRESULT>(hr);
  return reply;
}

std::optional<std::string> FrameReader::next() {
  std::string_view view(buffer_);
  std::uint32_t length = 0;
  // broken_ is sticky: after an oversized length, no later bytes yield a body.
  if (broken_ || !take_u32(view, length)) return std::nullopt;
  // The length is judged before its body arrives, so an oversized announcement is refused without
  // buffering it.
  if (length > kMaxFrameBody) {
    broken_ = true;
    return std::nullopt;
  }
  // Example: a header saying 5 followed by 3 body bytes returns nothing and keeps the buffer until
  // 2 more bytes arrive.
  if (view.size() < length) return std::nullopt;
  std::string body(view.substr(0, length));
  // Removes the header and body together, so the next call starts at the following frame.
  buffer_.erase(0, 4 + length);
  return body;
}

}  // namespace platform::com
