// What a privileged process may load: the file and every folder above it root's alone.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/roots_alone.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

// Needs root, since its rows give the file and its folder other owners; all rows run on one tree
// made by mkdtemp under /tmp.
TEST(RootsAloneTest, TheFileAndEveryFolderAboveItMustBeRootsAlone) {
  ASSERT_EQ(::geteuid(), 0u) << "the test makes files of other owners: run it as root";
  std::string pattern = "/tmp/pellanor-roots-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path top = pattern;
  const fs::path inner = top / "lib";
  fs::create_directories(inner);
  const fs::path file = inner / "libmonitor.so";
  std::ofstream(file) << "code";

  struct Case {
    const char* what;
    mode_t top_mode, inner_mode, file_mode;
    uid_t file_owner, inner_owner;
    bool accepted;
  };
  // Each row sets every mode and owner, so no row depends on the one before; the first two rows
  // differ only in the top folder, 0755 against a sticky 01777 as on /tmp.
  const Case cases[] = {
      {"all root's, 0755 and 0644", 0755, 0755, 0644, 0, 0, true},
      {"a sticky folder others may write, as /tmp", 01777, 0755, 0644, 0, 0, true},
      {"the file writable by group", 0755, 0755, 0664, 0, 0, false},
      {"the file of another owner", 0755, 0755, 0644, 65534, 0, false},
      {"its folder of another owner", 0755, 0755, 0644, 0, 65534, false},
      {"a folder above writable by all, not sticky", 0777, 0755, 0644, 0, 0, false},
      {"its folder writable by others", 0755, 0757, 0644, 0, 0, false},
  };
  for (const Case& c : cases) {
    ::chmod(top.c_str(), c.top_mode);
    ::chmod(inner.c_str(), c.inner_mode);
    ::chmod(file.c_str(), c.file_mode);
    // Group 0 each time: only the owners vary.
    ASSERT_EQ(::chown(file.c_str(), c.file_owner, 0), 0);
    ASSERT_EQ(::chown(inner.c_str(), c.inner_owner, 0), 0);
    // An empty text means accepted; otherwise it is the reason, printed when a row goes otherwise.
    EXPECT_EQ(why_not_roots_alone(file).empty(), c.accepted) << c.what << ": " << why_not_roots_alone(file);
  }
  // A relative path, a missing file and a link are turned away after the rows, with the folders as
  // the last row left them.
  EXPECT_FALSE(why_not_roots_alone("lib/libmonitor.so").empty());
  EXPECT_FALSE(why_not_roots_alone(inner / "missing.so").empty());
  fs::create_symlink(file, inner / "link.so");
  EXPECT_FALSE(why_not_roots_alone(inner / "link.so").empty());
  fs::remove_all(top);
}

}  // namespace
}  // namespace platform::files
