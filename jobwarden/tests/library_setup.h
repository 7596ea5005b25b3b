#pragma once
// What the fixtures set up in a private state root before the task manager runs: the
// installation folder the library reads, and jobs added through the library from small files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "jobwarden/tests/library_reads.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden::testing {

// An id as the registry names its key: eight upper-case hex digits.
inline std::string hex8(std::uint32_t id) {
  char text[9];
  std::snprintf(text, sizeof text, "%.8X", id);
  return text;
}

// `root`/install with its Spool folder, named as the installation folder; its path.
inline std::filesystem::path make_install(const std::filesystem::path& root) {
  const std::filesystem::path install = root / "install";
  std::filesystem::create_directories(install / "Spool");
  product_key(platform::registry::RootKey::LocalMachine, "").set_string("TargetDir", install.string());
  return install;
}

// Writes `bytes` to `file` and adds it to `queue` under the file's own name; the new job's
// id, or 0 when none was added.
inline std::uint32_t add_file_job(const std::filesystem::path& file, const std::string& bytes, std::uint32_t queue) {
  const std::set<std::uint32_t> before = job_ids();
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_EQ(qsaAddJobEx(file.c_str(), queue, file.filename().c_str()), ResultCode::Success);
  for (std::uint32_t id : job_ids())
    if (!before.contains(id)) return id;
  return 0;
}

}  // namespace jobwarden::testing
