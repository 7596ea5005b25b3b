// Private copies: content, name, mode and owner of the new file, and nothing left behind when
// the copy cannot be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/private_copy.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under PELLANOR_TEST_TMP, or the system's temporary folder when
// that is unset, holding an empty spool folder and source.prn with content_; TearDown removes the
// whole folder again.
class PrivateCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("PELLANOR_TEST_TMP");
    fs::path base = tmp ? fs::path(tmp) : fs::temp_directory_path();
    dir_ = base / ("files-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_ / "spool");
    source_ = dir_ / "source.prn";
    std::ofstream(source_, std::ios::binary) << content_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::size_t files_in_spool() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_ / "spool"), fs::directory_iterator()));
  }

  fs::path dir_, source_;
  // Over 200000 bytes with a zero byte inside, added as std::string(1, '\0') since a literal would
  // end there; the bytes after it show that the copy does not stop at the first zero.
  std::string content_ = std::string("%!PS\n") + std::string(200000, 'x') + std::string(1, '\0') + "end";
};

TEST_F(PrivateCopy, NewFileHoldsTheContentWithModeSixHundred) {
  ::umask(0);  // the mode must not depend on the caller's mask
  std::error_code ec;
  auto copy = copy_to_private_file(source_, dir_ / "spool", "KQP", std::nullopt, ec);
  ::umask(022);
  ASSERT_TRUE(copy) << ec.message();
  EXPECT_EQ(copy->parent_path(), dir_ / "spool");
  EXPECT_TRUE(copy->filename().string().starts_with("KQP"));
  // Nine characters: the prefix's three and six more.
  EXPECT_EQ(copy->filename().string().size(), 9u);
  std::ifstream in(*copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content_);
  struct stat info {};
  ASSERT_EQ(::stat(copy->c_str(), &info), 0);
  // 07777 drops the file type bits but keeps setuid, setgid and sticky, so any of those being set
  // would fail the test too.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // The same source and prefix again must give a second file, not reuse or overwrite the first
  // name.
  auto second = copy_to_private_file(source_, dir_ / "spool", "KQP", std::nullopt, ec);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *copy);
}

// Whole contents whichever way the bytes go: several times the largest piece a copy moves at
// once, and a file that reports no size although it has contents.
TEST_F(PrivateCopy, EveryByteArrivesFromLargeFilesAndFromFilesWithoutASize) {
  // 3 * 2^20 + 7 = 3145735 bytes, an odd size: whatever power-of-two piece the copy moves, its
  // last piece comes out short.
  std::string large(3 * (1 << 20) + 7, '\0');
  // Each byte follows its position and steps every 4096 bytes, so a piece lost, doubled or moved
  // changes the result; byte 1 is 131 cast to char.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 + i / 4096);
  std::ofstream(dir_ / "large.prn", std::ios::binary) << large;
  // Linux gives files under /proc a size of zero though reading them yields text; that text
  // changes between reads, so only its start is compared.
  const fs::path status = "/proc/self/status";
  for (const fs::path& source : {dir_ / "large.prn", status}) {
    std::error_code ec;
    auto copy = copy_to_private_file(source, dir_ / "spool", "KQP", std::nullopt, ec);
    ASSERT_TRUE(copy) << source << ": " << ec.message();
    std::ifstream in(*copy, std::ios::binary);
    const std::string copied(std::istreambuf_iterator<char>(in), {});
    if (source == status) {
      EXPECT_TRUE(copied.starts_with("Name:")) << copied.substr(0, 40);
    } else {
      EXPECT_EQ(copied, large);
    }
  }
}

TEST_F(PrivateCopy, HandedToTheOwnerGiven) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root hands files to another user";
  std::error_code ec;
  auto copy = copy_to_private_file(source_, dir_ / "spool", "KQP", Owner{65534, 65534}, ec);
  ASSERT_TRUE(copy) << ec.message();
  struct stat info {};
  ASSERT_EQ(::stat(copy->c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST_F(PrivateCopy, FailureLeavesNoFile) {
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path source;
    fs::path folder;
    const char* prefix;
  } cases[] = {
      {dir_ / "missing.prn", dir_ / "spool", "KQP"},
      {dir_ / "folder", dir_ / "spool", "KQP"},
      {dir_ / "fifo", dir_ / "spool", "KQP"},  // would block a plain open for reading
      {source_, dir_ / "no-such-folder", "KQP"},
      {source_, dir_ / "spool", "../KQP"},
      {"", dir_ / "spool", "KQP"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    EXPECT_FALSE(copy_to_private_file(c.source, c.folder, c.prefix, std::nullopt, ec)) << c.source;
    EXPECT_TRUE(ec) << c.source;
  }
  // Checked once after all six cases, so a file left by any of them fails here.
  EXPECT_EQ(files_in_spool(), 0u);
}

// Without root, handing the copy to uid 0 must fail with EPERM, and nothing may stay in the spool
// afterwards.
TEST_F(PrivateCopy, OwnerThatCannotBeSetLeavesNoFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may hand files to anyone";
  std::error_code ec;
  EXPECT_FALSE(copy_to_private_file(source_, dir_ / "spool", "KQP", Owner{0, 0}, ec));
  EXPECT_EQ(ec, std::errc::operation_not_permitted);
  EXPECT_EQ(files_in_spool(), 0u);
}

}  // namespace
}  // namespace platform::files
