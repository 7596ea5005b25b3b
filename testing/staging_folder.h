#pragma once
// What a test that acts as another user hands to that user. The checkout may lie where only
// its owner can go (root's home is mode 0700), so the programs, scripts and data that the
// other user must reach are copied into a fresh folder below a temporary folder that every
// user can pass through. The folder goes with the object.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace platform::testing {

// Every folder from the file system's root down to `folder` lets other users pass.
inline bool every_user_can_pass(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path walked = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  for (;; walked = walked.parent_path()) {
    struct stat info {};
    if (::stat(walked.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IXOTH) == 0) return false;
    if (walked == walked.root_path()) return true;
  }
}

// The first temporary folder that every user can pass through: $TMPDIR, /tmp, /var/tmp. The
// place for what a test hands to another user, also a state root (ScopedStateRoot's parent).
inline std::filesystem::path passable_temp_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  for (const char* candidate : {tmpdir, "/tmp", "/var/tmp"})
    if (candidate && *candidate && every_user_can_pass(candidate)) return candidate;
  ADD_FAILURE() << "no temporary folder that every user can pass through (TMPDIR, /tmp, /var/tmp)";
  return std::filesystem::temp_directory_path();
}

class StagingFolder {
 public:
  // Mode 0711: other users enter it and open what they are told of, only its owner lists it.
  explicit StagingFolder(std::string_view prefix = "staged") {
    const std::filesystem::path parent = passable_temp_folder();
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a folder in " << parent;
      return;
    }
    path_ = pattern;
    std::filesystem::permissions(path_, std::filesystem::perms(0711));
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  // Empty when the folder could not be made (the test has failed already).
  const std::filesystem::path& path() const { return path_; }

  // A copy of `file` in the folder, under its own name or `name`; it keeps its mode, so a
  // program stays one.
  std::filesystem::path stage(const std::filesystem::path& file, std::string_view name = {}) const {
    const std::filesystem::path copy = path_ / (name.empty() ? file.filename() : std::filesystem::path(name));
    std::error_code ec;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) ADD_FAILURE() << "cannot stage " << file << ": " << ec.message();
    return copy;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace platform::testing
