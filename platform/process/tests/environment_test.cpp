// A child's environment built as entries, never by changing this process's own.
#include <gtest/gtest.h>

#include "platform/process/environment.h"

namespace platform::process {
namespace {

TEST(EnvironmentEntries, SettingAVariableReplacesOnlyItsOwnEntryOrAddsOne) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  // Each case sets JOB=7 on its `before` list and expects its `after` list, with the order of the
  // other entries kept.
  const Case cases[] = {
      {"added at the end", {"HOME=/root"}, {"HOME=/root", "JOB=7"}},
      {"replaced in place", {"JOB=1", "HOME=/root"}, {"JOB=7", "HOME=/root"}},
      {"longer and shorter names kept", {"JOBS=3", "JO=2", "JOB_X=1"}, {"JOBS=3", "JO=2", "JOB_X=1", "JOB=7"}},
      {"an empty value replaced", {"JOB="}, {"JOB=7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> entries = c.before;
    set_environment_entry(entries, "JOB", "7");
    EXPECT_EQ(entries, c.after);
  }
}

}  // namespace
}  // namespace platform::process
