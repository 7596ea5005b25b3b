/*
 * Checks that FrameReader reassembles frames that arrive in single bytes, that counted texts keep
 * embedded NULs and empty strings, and that decoding refuses cut-short or overlong bodies. It also
 * checks that a frame announcing too large a body leaves the reader broken.
 */
#include <gtest/gtest.h>

#include "platform/com/wire_frame.h"

namespace platform::com {
namespace {

TEST(WireFrame, CallsAndRepliesSurviveBytesArrivingOneByOne) {
  std::string stream = encode(Call{1, {"first", std::string("with\0nul", 8), ""}}) + encode(Reply{E_FAIL, {"x"}});
  FrameReader reader;
  std::vector<std::string> bodies;
  for (char c : stream) {
    // The inner loop drains every body completed by this byte. Both frames end on the last byte,
    // so each is seen exactly once.
    reader.append(std::string_view(&c, 1));
    while (auto body = reader.next()) bodies.push_back(*body);
  }
  ASSERT_EQ(bodies.size(), 2u);
  auto call = decode_call(bodies[0]);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->dispid, 1u);
  EXPECT_EQ(call->args, (std::vector<std::string>{"first", std::string("with\0nul", 8), ""}));
  auto reply = decode_reply(bodies[1]);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->hr, E_FAIL);
  EXPECT_EQ(reply->values, std::vector<std::string>{"x"});
}

TEST(WireFrame, MalformedBodiesAndOversizedFramesAreRefused) {
  // substr(4) drops the 4-byte length prefix, leaving only the body that decode_call expects.
  std::string body = encode(Call{1, {"text"}}).substr(4);
  EXPECT_FALSE(decode_call(body.substr(0, body.size() - 1)));  // a text cut short
  EXPECT_FALSE(decode_call(body + "x"));                       // bytes after the last text
  // Shorter than the 4-byte dispatch id, so take_u32 fails at once.
  EXPECT_FALSE(decode_call("\1\0\0"));

  FrameReader reader;
  const std::uint32_t too_long = kMaxFrameBody + 1;
  // Only the length header is given: the reader must refuse as soon as it sees the length, without
  // waiting for body bytes.
  reader.append(std::string_view(reinterpret_cast<const char*>(&too_long), 4));
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.broken());
}

}  // namespace
}  // namespace platform::com
