// Drvplacer's command line and the queue names of printer names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/devlister/printer_naming.h"
#include "install/drvplacer/drvplacer_options.h"

namespace drvplacer {
namespace {

// Each case is parsed and its mode, printer name and delay compared. The cases show these rules.
// The word after -AP, -RB or -DD is always taken as the name, even "-RB". A later -AGD changes the
// mode but keeps the earlier name. -RB ends the scan, so a later -AP is ignored. -Embedding is
// skipped. A bare -DL gives 1000 ms, and "-DL -2000" gives 2000.
TEST(DrvplacerOptionsTest, ModesNamesAndDelays) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string printer;
    // Milliseconds from -DL, or nullopt when -DL is absent.
    std::optional<std::uint32_t> delay;
  };
  // Fifty 'n' is accepted here, and 51 is refused in the next test.
  const std::string fifty(50, 'n');
  // Fifty two-byte characters make 100 bytes and are still accepted, so the length limit counts
  // characters, not bytes.
  const std::string fifty_umlauts = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xC3\xA4";
    return s;
  }();
  const Case cases[] = {
      {{"/usr/lib/pellanor/drvplacer"}, Mode::None, "", std::nullopt},
      {{"drvplacer", "-AP", "Office Printer"}, Mode::AddPrinter, "Office Printer", std::nullopt},
      {{"drvplacer", "/ap", "-RB"}, Mode::AddPrinter, "-RB", std::nullopt},  // the name is never an option
      {{"drvplacer", "-AP", fifty}, Mode::AddPrinter, fifty, std::nullopt},
      {{"drvplacer", "-AP", fifty_umlauts}, Mode::AddPrinter, fifty_umlauts, std::nullopt},
      {{"drvplacer", "-AGD"}, Mode::AddDriver, "", std::nullopt},
      {{"drvplacer", "-AP", "X", "-AGD"}, Mode::AddDriver, "X", std::nullopt},
      {{"drvplacer", "-RB", "Sales"}, Mode::RemoveBoth, "Sales", std::nullopt},
      {{"drvplacer", "-DP"}, Mode::DeletePrinter, "", std::nullopt},
      {{"drvplacer", "-DD", "Sales"}, Mode::DeleteDriver, "Sales", std::nullopt},
      {{"drvplacer", "-RB", "Sales", "-AP", "Ignored"}, Mode::RemoveBoth, "Sales", std::nullopt},  // RB ends the scan
      {{"drvplacer", "-Embedding", "-AP", "X"}, Mode::AddPrinter, "X", std::nullopt},
      {{"drvplacer", "-DL"}, Mode::None, "", 1000},
      {{"drvplacer", "-DL", "2000", "-AP", "X"}, Mode::AddPrinter, "X", 2000},
      {{"drvplacer", "-DL", "-2000"}, Mode::None, "", 2000},
  };
  // The error text is printed only when a case fails to parse.
  for (const Case& c : cases) {
    std::string error;
    auto request = parse_request(c.args, error);
    // This is ASSERT because the checks below dereference the request.
    ASSERT_TRUE(request) << ::testing::PrintToString(c.args) << ": " << error;
    EXPECT_EQ(request->mode, c.mode) << ::testing::PrintToString(c.args);
    EXPECT_EQ(request->printer, c.printer) << ::testing::PrintToString(c.args);
    EXPECT_EQ(request->delay_ms, c.delay) << ::testing::PrintToString(c.args);
  }
}

// A missing or empty name, 51 characters, a raw byte or a tab in the name, a second loose word,
// -RB without a name, an empty word after -DP and a stray word are each refused. Each must return
// nothing with a non-empty error rather than a guessed meaning.
TEST(DrvplacerOptionsTest, UsageErrorsAreRefusedNotGuessed) {
  const std::vector<std::vector<std::string>> refused = {
      {"drvplacer", "-AP"},
      {"drvplacer", "-AP", ""},
      {"drvplacer", "-AP", std::string(51, 'n')},
      {"drvplacer", "-AP", "bad \xFF name"},
      {"drvplacer", "-AP", "tab\tname"},
      {"drvplacer", "-AP", "Office", "Printer"},
      {"drvplacer", "-RB"},
      {"drvplacer", "-DP", ""},
      {"drvplacer", "stray"},
  };
  for (const auto& args : refused) {
    std::string error;
    EXPECT_FALSE(parse_request(args, error)) << ::testing::PrintToString(args);
    EXPECT_FALSE(error.empty());
  }
}

TEST(PrinterNamingTest, QueueNamesAreValidShortEnoughAndUnique) {
  EXPECT_EQ(devlister::queue_name_for("Office Printer"), "Office_Printer");
  EXPECT_EQ(devlister::queue_name_for("a/b#c'd\"e\\f?g"), "a_b_c_d_e_f_g");
  EXPECT_EQ(devlister::queue_name_for("Drucker Büro"), "Drucker_Büro");
  std::string long_name(126, 'x');
  // With 126 'x' plus two bytes the name would be 128 bytes, so the whole last character is
  // dropped and 126 bytes remain.
  long_name += "\xC3\xA4";  // 128 bytes: the last character does not fit and is not split
  EXPECT_EQ(devlister::queue_name_for(long_name), std::string(126, 'x'));
  // Taken names compare without regard to case, so "office_printer" blocks Office_Printer and _2
  // is taken; the next free one is _3.
  EXPECT_EQ(devlister::unique_queue_name("Office Printer", {"office_printer", "Office_Printer_2"}), "Office_Printer_3");
  // The base is 127 'y', which is taken, so it is shortened to 125 bytes to fit "_2" within 127.
  EXPECT_EQ(devlister::unique_queue_name(std::string(130, 'y'), {std::string(127, 'y')}), std::string(125, 'y') + "_2");
}

}  // namespace
}  // namespace drvplacer
