// A plug-in loaded from an installation folder by a process running as root: the folder must
// be reached from "/" through root's folders alone, with no link on the way.

#include "platform/dynlib/installed_plugin.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace platform::dynlib {
namespace {

namespace fs = std::filesystem;

TEST(InstalledPlugin, AsRootItsFolderAndEveryFolderAboveAreRootsAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "the checks of a privileged process";
  std::string pattern = "/tmp/pellanor-plugin-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path top = pattern;
  fs::permissions(top, fs::perms(0755));
  const fs::path folder = top / "lib";
  fs::create_directory(folder);
  const std::string name = fs::path(SAMPLE_PLUGIN).filename().string();
  fs::copy_file(SAMPLE_PLUGIN, folder / name);
  fs::permissions(folder / name, fs::perms(0644));
  fs::create_directory_symlink(folder, top / "link");

  std::string error;
  EXPECT_TRUE(load_installed_plugin(folder, name, error)) << error;
  EXPECT_FALSE(load_installed_plugin(top / "link", name, error));
  EXPECT_NE(error.find("is a link"), std::string::npos) << error;
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);  // a folder another user may fill
  EXPECT_FALSE(load_installed_plugin(folder, name, error));
  EXPECT_NE(error.find("does not belong to root"), std::string::npos) << error;
  fs::remove_all(top);
}

}  // namespace
}  // namespace platform::dynlib
