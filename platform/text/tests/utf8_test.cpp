/*
 * Checks that is_valid_utf8 accepts plain and multi-byte text and rejects stray, truncated and
 * ill-formed byte sequences, and that counting and cutting go by character, not by byte.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(Utf8Test, IsCheckedAndCountedInCharacters) {
  for (std::string_view good : {"", "plain", "Grüße", "日本語", "\xF0\x9F\x96\xA8"})
    EXPECT_TRUE(is_valid_utf8(good)) << good;
  for (std::string_view bad : {"\xFF", "\xC3", "a\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(is_valid_utf8(bad));
  EXPECT_EQ(character_count("Grüße"), 5u);
  EXPECT_EQ(first_characters("Grüße", 3), "Grü");
}

TEST(Utf8Test, CountsCharactersNotBytes) {
  EXPECT_EQ(character_count(""), 0u);
  EXPECT_EQ(character_count("Office"), 6u);
  // Multi-byte characters count once each: these nine bytes make six characters.
  EXPECT_EQ(character_count("B\xC3\xBCro \xE2\x82\xAC"), 6u);
}

}  // namespace
}  // namespace platform::text
