#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/frame/option_scan.h"
#include "notify/noticeshow/notice_text.h"

namespace notify {
namespace {

TEST(OptionScan, SwitchesAreWholeArgumentsAfterTheProgramPath) {
  using S = RegistrationSwitch;
  struct Case {
    std::vector<std::string> args;
    S expected;
  };
  const Case cases[] = {
      {{"/opt/pel-lanor/msgrelay", "/RegServer"}, S::Register},
      {{"msgrelay", "-regserver"}, S::Register},
      {{"msgrelay", "/UNREGSERVER"}, S::Unregister},
      {{"msgrelay", "-Embedding", "/UnregServer"}, S::Unregister},  // unknown options are skipped
      {{"msgrelay", "/UnregServer", "/RegServer"}, S::Unregister},  // the first one met decides
      {{"msgrelay", "/RegServer x"}, S::None},                      // more text in the argument
      {{"msgrelay", "/RegServerX"}, S::None},
      {{"msgrelay", "RegServer"}, S::None},                         // no '-' or '/'
      {{"/RegServer"}, S::None},                                    // the program path is no option
      {{"/opt/-RegServer"}, S::None},
      {{"noticeshow", "$$stop /UnregServer"}, S::None},             // nothing inside a text
      {{"msgrelay"}, S::None},
  };
  for (const Case& c : cases) EXPECT_EQ(registration_switch(c.args), c.expected) << ::testing::PrintToString(c.args);
}

TEST(NoticeText, IsTheFirstArgumentAfterItsDollarSigns) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{"noticeshow", "$$Printer busy"}, "Printer busy"},
      {{"/opt/a$b$/noticeshow", "$$hello"}, "hello"},      // dollar signs of the path count for nothing
      {{"noticeshow", "$$a$$b"}, "a$$b"},
      {{"noticeshow", "$$ends in /UnregServer"}, "ends in /UnregServer"},
      {{"noticeshow", "$$say \"Automatic Fail-Over.\""}, "say \"Automatic Fail-Over.\""},
      {{"noticeshow", "$$"}, std::nullopt},
      {{"noticeshow", "$one$two"}, std::nullopt},
      {{"noticeshow", "text"}, std::nullopt},
      {{"noticeshow", "-x", "$$late"}, std::nullopt},
      {{"noticeshow"}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(noticeshow::notice_text(c.args), c.expected) << ::testing::PrintToString(c.args);
}

}  // namespace
}  // namespace notify
