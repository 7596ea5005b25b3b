// The spool file's name from the document's name.

#include <gtest/gtest.h>

#include "portcatcher/spool_name.h"
#include "portcatcher/utf8_text.h"

namespace portcatcher {
namespace {

TEST(SpoolNameTest, TheNameComesFromTheDocumentsName) {
  const std::vector<std::pair<std::optional<std::string_view>, std::string>> cases = {
      {"Quarterly Report - Final.doc", "Quarterly.tmp"},
      {"Invoice2024", "Invoic.tmp"},
      {"  notes.txt  ", "notes.tmp"},
      {"a.b.c", "a.b.tmp"},
      {"C:\\docs\\letter.doc", ".tmp"},
      {"", ".tmp"},
      {":colon", ".tmp"},
      {"../../etc/passwd", "..tmp"},
      {"/etc/passwd", ".tmp"},
      {"..", "..tmp"},
      {"Grüße an alle", "Grüße.tmp"},
      {"Übersicht", "Übersi.tmp"},
      {std::nullopt, "UnknownPLDoc.tmp"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(spool_file_name(name, true), file) << name.value_or("(none)");
  EXPECT_EQ(spool_file_name("Report", false), ".tmp");
}

TEST(SpoolNameTest, Utf8IsCheckedAndCountedInCharacters) {
  for (std::string_view good : {"", "plain", "Grüße", "日本語", "\xF0\x9F\x96\xA8"}) EXPECT_TRUE(is_valid_utf8(good)) << good;
  for (std::string_view bad : {"\xFF", "\xC3", "a\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(is_valid_utf8(bad));
  EXPECT_EQ(character_count("Grüße"), 5u);
  EXPECT_EQ(first_characters("Grüße", 3), "Grü");
  EXPECT_TRUE(fits_record(std::string(259, 'x')));
  EXPECT_FALSE(fits_record(std::string(260, 'x')));
  EXPECT_TRUE(fits_record(std::string(259 * 2, '\0').replace(0, 518, 259, 'x')));
}

}  // namespace
}  // namespace portcatcher
