#include "common/peer_text.h"

#include <gtest/gtest.h>

namespace pellanor::common {
namespace {

TEST(PeerText, ControlBytesBecomeBlanks) {
  struct Case {
    std::string text, stored, line;
  } cases[] = {
      {"queue disabled\n", "queue disabled\n", "queue disabled "},
      {"@PJL USTATUS JOB\r\nEND\r\n", "@PJL USTATUS JOB\nEND\n", "@PJL USTATUS JOB  END  "},
      {"\x1b]0;owned\x07\x1b[31mred", " ]0;owned  [31mred", " ]0;owned  [31mred"},
      {"a\rb\x7f"
       "c\td",
       "a b c d", "a b c d"},
      {"\xc2\x9b"
       "31m \xc3\xa9t\xc3\xa9 \xe2\x82\xac",
       " 31m \xc3\xa9t\xc3\xa9 \xe2\x82\xac",
       " 31m \xc3\xa9t\xc3\xa9 \xe2\x82\xac"},  // C1 CSI goes, other characters stay
      {std::string("nul\0byte", 8), "nul byte", "nul byte"},
      // Not UTF-8: an 8-bit terminal reads 0x9B as CSI and 0x90 as DCS; Latin-1 letters stay.
      {"\x9b"
       "31mred \xe9t\xe9\x90q",
       " 31mred \xe9t\xe9 q", " 31mred \xe9t\xe9 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(storable_peer_text(c.text), c.stored);
    EXPECT_EQ(one_line_text(c.text), c.line);
  }
}

// A terminal that is not UTF-8 reads every byte alone: none beyond ASCII reaches it.
TEST(PeerText, ATerminalThatIsNotUtf8GetsOnlyAscii) {
  struct Case {
    std::string text, line;
  } cases[] = {
      {"\xd9\x9b"
       "2J refused",
       "?2J refused"},  // U+065B carries 9B, the 8-bit CSI
      {"\xc2\x9b"
       "31m \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8",
       " 31m ?t? ? ?"},
      {"\x9b"
       "31mred \xe9t\xe9\x90q\r\n",
       " 31mred ?t? q  "},
      {"plain\tascii", "plain ascii"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ascii_line_text(c.text), c.line);
  }
}

}  // namespace
}  // namespace pellanor::common
