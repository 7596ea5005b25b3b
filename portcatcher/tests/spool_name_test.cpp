// The spool file's name from the document's name.

#include <gtest/gtest.h>

#include "portcatcher/record_text.h"
#include "portcatcher/spool_name.h"

namespace portcatcher {
namespace {

// With true, the expected names show surrounding spaces trimmed and lengths counted in characters,
// not bytes. No expected name keeps a slash, backslash or colon. Without a name the result is
// "UnknownPLDoc.tmp", and with false it is just ".tmp".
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
  // The name is printed with a failure, and a missing name is shown as "(none)".
  for (const auto& [name, file] : cases) EXPECT_EQ(spool_file_name(name, true), file) << name.value_or("(none)");
  EXPECT_EQ(spool_file_name("Report", false), ".tmp");
}

TEST(SpoolNameTest, ARecordHoldsValidUtf8UpTo259Characters) {
  EXPECT_TRUE(fits_record(std::string(259, 'x')));
  EXPECT_FALSE(fits_record(std::string(260, 'x')));
  // replace swaps all 518 NULs for 259 'x', so this is the 259-character limit once more.
  EXPECT_TRUE(fits_record(std::string(259 * 2, '\0').replace(0, 518, 259, 'x')));
}

}  // namespace
}  // namespace portcatcher
