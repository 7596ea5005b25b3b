#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_frame/option_scan.h"

namespace program_frame {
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
      {{"msgrelay", "RegServer"}, S::None},  // no '-' or '/'
      {{"/RegServer"}, S::None},             // the program path is no option
      {{"/opt/-RegServer"}, S::None},
      {{"noticeshow", "$$stop /UnregServer"}, S::None},  // nothing inside a text
      {{"msgrelay"}, S::None},
  };
  for (const Case& c : cases) EXPECT_EQ(registration_switch(c.args), c.expected) << ::testing::PrintToString(c.args);
}

}  // namespace
}  // namespace program_frame
