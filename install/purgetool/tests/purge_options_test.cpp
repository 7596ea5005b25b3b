// Purgetool's command line: whole arguments after the program path; whatever it does not
// know is a usage error, never a full purge.

#include <gtest/gtest.h>

#include "install/purgetool/purge_options.h"

namespace purgetool {
namespace {

struct Row {
  std::vector<std::string> args;  // after the program path
  bool valid;
  bool keep_spool = false;
  const char* folder = nullptr;
};

TEST(PurgeOptionsTest, OptionsAreWholeArgumentsAndAnythingElseIsAUsageError) {
  const std::vector<Row> rows = {
      {{}, true},
      {{"/S"}, true, true},
      {{"-s"}, true, true},
      {{"/DP", "/opt/pellanor/old"}, true, false, "/opt/pellanor/old"},
      {{"-dp", "/srv/a folder with blanks"}, true, false, "/srv/a folder with blanks"},
      {{"/S", "/DP", "/x"}, true, true, "/x"},
      {{"/RegServer"}, true},
      {{"/DP"}, false},
      {{"/DP", ""}, false},
      {{"/DP", "relative/folder"}, false},
      {{"/DP", "/opt/my", "folder"}, false},  // an unquoted path with a blank
      {{"/DPx", "/x"}, false},
      {{"/DP /x"}, false},
      {{"/S x"}, false},
      {{"/Q"}, false},
      {{"/tmp/x"}, false},
      {{"stray"}, false},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{"/usr/local/lib/pellanor-2/-DP/purgetool"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::string problem;
    auto options = parse_options(args, problem);
    std::string line;
    for (const auto& arg : row.args) line += "[" + arg + "]";
    ASSERT_EQ(options.has_value(), row.valid) << line << " " << problem;
    if (!options) {
      EXPECT_FALSE(problem.empty()) << line;
      continue;
    }
    EXPECT_EQ(options->keep_spool, row.keep_spool) << line;
    EXPECT_EQ(options->folder.has_value(), row.folder != nullptr) << line;
    if (row.folder && options->folder) {
      EXPECT_EQ(options->folder->string(), row.folder) << line;
    }
  }
}

}  // namespace
}  // namespace purgetool
