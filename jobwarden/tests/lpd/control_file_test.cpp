// The control file as the LPD server gets it: every line and rule, the mends for empty mail
// and font values, and no field able to add a line of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/status_messages.h"
#include "jobwarden/lpd/control_file_builder.h"
#include "jobwarden/lpd/lpd_commands.h"
#include "platform/text/utf8.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

// One report the builder made: its code and its text, or an empty text when it gave none.
// Whole-value comparison lets a case list exactly the reports it expects, in order.
struct Reported {
  std::uint32_t code;
  std::string text;
  bool operator==(const Reported&) const = default;
};

struct Built {
  bool ok;
  std::string text;
  std::vector<Reported> reports;
};

// Parses the option string into an attribute list, builds a job whose number "123" reappears as
// the digits after "dfA" in the data file names, and collects every report the builder makes. The
// text is read back even when the build fails. An empty `preset` builds the lines from the job's
// fields.
Built build(const std::string& options, std::string user = "alice", std::string host = "ws1",
            std::string document = "report.ps", std::uint32_t copies = 1, std::string preset = "") {
  CAttributeList attributes;
  attributes.Parse(options);
  const ControlFileJob job{
      std::move(user), std::move(host), std::move(document), std::move(preset), copies, attributes, "123"};
  ControlFileBuilder builder;
  Built out;
  out.ok =
      builder.BuildControlFile(job, [&](StatusCategory, std::uint32_t code, const std::optional<std::string>& text) {
        out.reports.push_back({code, text.value_or("")});
      });
  out.text = builder.text();
  return out;
}

// Each case compares the whole control file. For example, two copies give two "o" lines
// (PostScript's letter), then one U line. "8x" gives I8 while "abc" gives W0. A 40-byte host is
// cut to 31 bytes on the H line but kept whole in the data file names.
TEST(ControlFile, LinesFollowTheJobAndTheDestinationsOptions) {
  struct Case {
    const char* name;
    std::string options;
    std::string expected;
    std::uint32_t copies = 1;
    std::string document = "report.ps";
    std::string host = "ws1";
  };
  // The head every case shares when the document name is its own title: host, user, then the name
  // on both the J and N lines.
  const std::string identity = "Hws1\nPalice\nJreport.ps\nNreport.ps\n";
  // clang-format off
  const Case cases[] = {
      {"plain, two copies", "LPDAN_print_format=postscript",
       identity + "odfA123ws1\nodfA123ws1\nUdfA123ws1\n", 2},
      {"banner", "LPDAN_print_format=postscript;AN_print_banner=YES",
       identity + "Cws1\nLalice\nodfA123ws1\nUdfA123ws1\n"},
      {"banner with empty class and user", "LPDAN_print_format=dvi;AN_print_banner=yes;AN_banner_class=;AN_banner_user=",
       identity + "L\nddfA123ws1\nUdfA123ws1\n"},
      {"format in mixed case", "LPDAN_print_format=PostScript", identity + "odfA123ws1\nUdfA123ws1\n"},
      {"numbers", "LPDAN_print_format=pr;AN_indent_count=8x;AN_page_width=abc",
       identity + "I8\nW0\npdfA123ws1\nUdfA123ws1\n"},
      {"title from a Windows path", "LPDAN_print_format=raster;LPDAN_job_as_title=yes;LPDAN_pr_title=Q3",
       "Hws1\nPalice\nJC:\\docs\\q3 report.txt\nNC:\\docs\\q3 report.txt\nTq3 report.txt\nTQ3\nvdfA123ws1\nUdfA123ws1\n", 1,
       "C:\\docs\\q3 report.txt"},
      {"title after a colon", "LPDAN_print_format=raster;LPDAN_job_as_title=yes",
       "Hws1\nPalice\nJserver:plan.txt\nNserver:plan.txt\nTplan.txt\nvdfA123ws1\nUdfA123ws1\n", 1, "server:plan.txt"},
      {"fonts and mail", "LPDAN_print_format=troff;LPDAN_s_font=R;LPDAN_b_font=B;AN_email=ops@example.org",
       identity + "Mops@example.org\n1R\n2R\n3B\n4R\ntdfA123ws1\nUdfA123ws1\n"},
      // Empty values would ask the server to mail no one or load a font without a name.
      {"empty mail and fonts are left out", "LPDAN_print_format=troff;LPDAN_s_font=;LPDAN_b_font=;AN_email=",
       identity + "tdfA123ws1\nUdfA123ws1\n"},
      {"job description", "LPDAN_print_format=cif;LPDAN_job_desc=Quarterly",
       "Hws1\nPalice\nJQuarterly\nNreport.ps\ncdfA123ws1\nUdfA123ws1\n"},
      {"long host name", "LPDAN_print_format=plot",
       "H" + std::string(31, 'h') + "\nPalice\nJreport.ps\nNreport.ps\ngdfA123" + std::string(40, 'h') + "\nUdfA123" +
           std::string(40, 'h') + "\n",
       1, "report.ps", std::string(40, 'h')},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Built got = build(c.options, "alice", c.host, c.document, c.copies);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.text, c.expected);
    EXPECT_TRUE(got.reports.empty());
  }
}

// Every case fails. With both user and host empty, only the missing host is reported. An empty
// document name fails without any report. An unknown format reports its own value, here "pcl".
TEST(ControlFile, AJobThatCannotBeDescribedIsNotSentAndSaysWhy) {
  struct Case {
    const char* name;
    std::string options;
    std::string user, host, document;
    std::uint32_t copies;
    std::vector<Reported> reports;
  };
  const Case cases[] = {
      {"no host: only 212", "LPDAN_print_format=postscript", "", "", "report.ps", 1, {{msg::kNoOriginatingHost, ""}}},
      {"no user", "LPDAN_print_format=postscript", "", "ws1", "report.ps", 1, {{msg::kNoUserId, ""}}},
      {"no document name", "LPDAN_print_format=postscript", "alice", "ws1", "", 1, {}},
      {"no format", "", "alice", "ws1", "report.ps", 1, {{msg::kNoFileFormat, ""}}},
      {"zero copies", "LPDAN_print_format=postscript", "alice", "ws1", "report.ps", 0, {{msg::kZeroCopies, ""}}},
      {"unknown format", "LPDAN_print_format=pcl", "alice", "ws1", "report.ps", 1, {{msg::kBadFileFormat, "pcl"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Built got = build(c.options, c.user, c.host, c.document, c.copies);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.reports, c.reports);
  }
}

// Line breaks, NUL and other control bytes in any field cannot start a line of their own.
TEST(ControlFile, NoFieldCanAddALine) {
  // The length is given so that the string keeps its NUL and the bytes after it.
  const std::string evil_text("x\nPmallory\r\0y\x7f", 14);
  const Built got =
      build("LPDAN_print_format=postscript;AN_print_banner=yes;AN_banner_class=" + evil_text +
                ";AN_email=" + evil_text + ";LPDAN_pr_title=" + evil_text + ";LPDAN_job_desc=" + evil_text,
            "al\nice", "ws\n1", std::string("re\rport\0.ps", 10), 1);
  ASSERT_TRUE(got.ok);
  std::vector<char> starts;
  // Collects the first byte of every line by jumping past each newline.
  for (std::size_t at = 0; at < got.text.size(); at = got.text.find('\n', at) + 1) starts.push_back(got.text[at]);
  // One line each for host, user, J, N, class, banner user, mail, title, the PostScript data file
  // and unlink. A line break inside any field would have added a letter here.
  EXPECT_EQ(std::string(starts.begin(), starts.end()), "HPJNCLMToU");
  EXPECT_EQ(got.text.find('\0'), std::string::npos);
  EXPECT_EQ(got.text.find('\r'), std::string::npos);
  // The host part of the file names carries no path, blank or unprintable byte.
  EXPECT_EQ(ControlFileBuilder::DataFileName("007", "../ws 1\x01"), "dfA007.._ws_1_");
  // clang-format off
  EXPECT_EQ(lpd::control_file_subcommand(123, "007", "pc1"), "\x02" "123 cfA007pc1\n");
  // clang-format on
  EXPECT_EQ(lpd::receive_job("lp\nx"), "\x02lp x\n");
}

// A preset file is passed through byte for byte, NUL included, and its opening is reported with
// its path.
TEST(ControlFile, APresetControlFileIsSentUnchangedOrTheJobFails) {
  // The process id keeps the folder apart from other runs of this test.
  const auto folder = std::filesystem::temp_directory_path() / ("cf-preset-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto preset = folder / "cf";
  // The length keeps the NUL and the "tail" after it, 36 bytes in all.
  const std::string bytes("Hpreset\nPsomeone\nldfA001preset\n\0tail", 36);
  std::ofstream(preset, std::ios::binary) << bytes;
  const Built got = build("LPDAN_print_format=postscript", "alice", "ws1", "report.ps", 1, preset.string());
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.text, bytes);
  EXPECT_EQ(got.reports, (std::vector<Reported>{{msg::kPrintFileOpened, preset.string()}}));
  // A path that does not exist and a path naming a folder fail alike, with the same report
  // carrying the path.
  for (const auto& missing : {folder / "missing", folder}) {
    const Built failed = build("LPDAN_print_format=postscript", "alice", "ws1", "report.ps", 1, missing.string());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.reports, (std::vector<Reported>{{msg::kPrintFileMissing, missing.string()}}));
  }
  std::filesystem::remove_all(folder);
}

// A document name with two- and three-byte characters, cut at every length around the fields'
// widths: the J and N lines stay within their bytes and never end in part of a character.
TEST(ControlFile, NamesAreCutAtACharacterBoundary) {
  // After `leading` bytes of 'a' come a two-byte, a three-byte and a two-byte character. This
  // range puts the 99- and 131-byte limits inside each of them.
  for (std::size_t leading = 90; leading <= 135; ++leading) {
    const std::string document = std::string(leading, 'a') + "\xc3\xa9\xe2\x80\xa6\xc3\xa9";
    const Built built = build("LPDAN_print_format=postscript", "alice", "ws1", document);
    ASSERT_TRUE(built.ok);
    // The J line holds at most 99 bytes and the N line at most 131.
    for (const auto& [tag, most] : {std::pair{'J', 99u}, std::pair{'N', 131u}}) {
      const std::size_t at = built.text.find(std::string("\n") + tag);
      ASSERT_NE(at, std::string::npos);
      // The value runs from just after the newline and tag to the next newline.
      const std::string value = built.text.substr(at + 2, built.text.find('\n', at + 1) - at - 2);
      SCOPED_TRACE(std::string(1, tag) + " after " + std::to_string(leading) + " bytes");
      EXPECT_LE(value.size(), most);
      EXPECT_TRUE(platform::text::is_valid_utf8(value));
      EXPECT_TRUE(document.starts_with(value));
      // At most two bytes may be dropped, the start of a three-byte character. With 95 leading
      // bytes, the two-byte character takes bytes 95–96 and the three-byte one 97–99. Cutting at
      // 99 bytes would split it, so J keeps 97 bytes, and 97 + 2 = 99.
      EXPECT_GE(value.size() + 2, std::min<std::size_t>(document.size(), most));  // cut no shorter than needed
    }
  }
}

}  // namespace
}  // namespace jobwarden
