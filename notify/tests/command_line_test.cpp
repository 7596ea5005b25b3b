/*
 * Table-driven test of notice_text. Each case pairs an argv with the expected text or nothing. The
 * cases cover dollar signs in the program path, extra dollar signs inside the text, switches kept
 * inside the text, nothing after the second sign, and a text in a later argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/noticeshow/notice_text.h"

namespace notify {
namespace {

TEST(NoticeText, IsWhatFollowsTheSecondDollarSignOfTheFirstArgument) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  };
  // The row with "-x" yields nothing because only args[1] is read, never "$$late".
  const Case cases[] = {
      {{"noticeshow", "$$Printer busy"}, "Printer busy"},
      {{"/opt/a$b$/noticeshow", "$$hello"}, "hello"},  // dollar signs of the path count for nothing
      {{"noticeshow", "$$a$$b"}, "a$$b"},
      {{"noticeshow", "$$ends in /UnregServer"}, "ends in /UnregServer"},
      {{"noticeshow", "$$say \"Automatic Fail-Over.\""}, "say \"Automatic Fail-Over.\""},
      {{"noticeshow", "$$"}, std::nullopt},
      {{"noticeshow", "$one$two"}, "two"},
      {{"noticeshow", "x$skipped$shown text"}, "shown text"},  // text between the two signs is skipped
      {{"noticeshow", "x$only one"}, std::nullopt},
      {{"noticeshow", "x$skipped$"}, std::nullopt},
      {{"noticeshow", "text"}, std::nullopt},
      {{"noticeshow", "-x", "$$late"}, std::nullopt},
      {{"noticeshow"}, std::nullopt},
  };
  // Each failure prints that case's args, so the failing row can be found.
  for (const Case& c : cases)
    EXPECT_EQ(noticeshow::notice_text(c.args), c.expected) << ::testing::PrintToString(c.args);
}

}  // namespace
}  // namespace notify
