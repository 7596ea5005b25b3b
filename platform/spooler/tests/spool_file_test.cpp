// Spool files: a private folder, a file made exclusively, never through a link.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/spooler/spool_file.h"
#include "testing/state_root.h"

namespace platform::spooler {
namespace {

namespace fs = std::filesystem;

// The permission bits of the path itself, not of a link's target; when lstat fails the zeroed
// struct gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(SpoolFileTest, AFileOfItsOwnInAFolderOfItsOwn) {
  testing::ScopedStateRoot root("spoolfile");
  std::error_code ec;
  auto folder = make_private_folder(root.path(), "doc-", ec);
  ASSERT_TRUE(folder) << ec.message();
  EXPECT_EQ(mode_of(*folder), 0700u);
  // Two folders with the same prefix must get different random suffixes.
  auto second = make_private_folder(root.path(), "doc-", ec);
  ASSERT_TRUE(second);
  EXPECT_NE(*folder, *second);

  auto file = SpoolFile::create(*folder, "Quarterly.tmp", ec);
  ASSERT_TRUE(file) << ec.message();
  EXPECT_EQ(mode_of(file->path()), 0600u);
  const std::string data = "%!PS\n";
  EXPECT_FALSE(file->write(std::as_bytes(std::span(data))));
  EXPECT_FALSE(file->close());
  // The size is checked after close, so every written byte must be in the file.
  EXPECT_EQ(fs::file_size(file->path()), data.size());

  // The same name again, or a link planted under it: refused, nothing followed.
  EXPECT_FALSE(SpoolFile::create(*folder, "Quarterly.tmp", ec));
  EXPECT_EQ(ec, std::errc::file_exists);
  // The link points at a path that does not exist; had create followed it, that path would exist
  // now.
  fs::create_symlink(root.path() / "elsewhere", *second / "Link.tmp");
  EXPECT_FALSE(SpoolFile::create(*second, "Link.tmp", ec));
  EXPECT_FALSE(fs::exists(root.path() / "elsewhere"));

  // Empty, ".", ".." and a name with a slash are each refused with invalid_argument.
  for (const char* bad : {"", ".", "..", "a/b"}) {
    EXPECT_FALSE(SpoolFile::create(*folder, bad, ec)) << bad;
    EXPECT_EQ(ec, std::errc::invalid_argument);
  }

  // The folder goes too, since the spool file was its only entry.
  remove_spool_file(file->path());
  EXPECT_FALSE(fs::exists(*folder));
}

}  // namespace
}  // namespace platform::spooler
