#pragma once
// Tests run in a private state root: a fresh folder under $PELLANOR_TEST_TMP (or the system's
// temporary folder) that PELLANOR_ROOT points to while the object lives, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace platform::testing {

class ScopedStateRoot {
 public:
  explicit ScopedStateRoot(std::string_view prefix) : ScopedStateRoot(prefix, test_tmp()) {}
  // Below `parent` instead, e.g. a StagingFolder that other users can reach.
  ScopedStateRoot(std::string_view prefix, const std::filesystem::path& parent) {
    std::filesystem::create_directories(parent);
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    if (!path_.empty()) ::setenv("PELLANOR_ROOT", path_.c_str(), 1);
  }
  ScopedStateRoot(const ScopedStateRoot&) = delete;
  ScopedStateRoot& operator=(const ScopedStateRoot&) = delete;
  ~ScopedStateRoot() {
    ::unsetenv("PELLANOR_ROOT");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path test_tmp() {
    const char* base = std::getenv("PELLANOR_TEST_TMP");
    return base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
  }

  std::filesystem::path path_;
};

}  // namespace platform::testing
