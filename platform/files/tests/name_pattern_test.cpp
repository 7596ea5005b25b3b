/*
 * Tests matches_name_pattern against a table of pattern, name and expected result, and checks that
 * a NUL inside either text makes the match fail.
 */
#include "platform/files/name_pattern.h"

#include <gtest/gtest.h>

namespace platform::files {
namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(NamePattern, FollowsTheShellRulesForOneName) {
  const Case cases[] = {
      {"*.txt", "report.txt", true},
      {"*.txt", "report.txt.bak", false},
      {"r?port.txt", "report.txt", true},
      {"[rs]eport.txt", "seport.txt", true},
      {"\\*.txt", "*.txt", true},
      {"\\*.txt", "a.txt", false},
      {"*.TXT", "report.txt", false},  // case matters
      {"*", ".hidden", false},         // a leading dot must be matched by a dot
      {".*", ".hidden", true},
      {"*", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matches_name_pattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(NamePattern, ATextWithANulMatchesNothing) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL; a plain literal would end at it and test only "a".
  EXPECT_FALSE(matches_name_pattern("*", "a\0b"s));
  EXPECT_FALSE(matches_name_pattern("a\0*"s, "a"));
}

}  // namespace
}  // namespace platform::files
