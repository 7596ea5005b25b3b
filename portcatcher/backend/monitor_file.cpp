#include "portcatcher/backend/monitor_file.h"

#include <sys/stat.h>

#include "platform/paths/state_paths.h"
#include "platform/registry/registry.h"

namespace pellanor_backend {

namespace fs = std::filesystem;
namespace reg = platform::registry;

namespace {

std::optional<std::string> target_dir() {
  reg::RegKey key;
  std::string folder;
  if (reg::open_key(reg::RootKey::LocalMachine, "Software\\Corvane\\Pellanor", reg::Access::Read, key) != reg::Status::Ok ||
      key.get_string("TargetDir", folder) != reg::Status::Ok || folder.empty())
    return std::nullopt;
  if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
  return folder;
}

// Root's, and writable by nobody else.
bool is_roots_alone(const fs::path& path, bool want_folder) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  const bool right_kind = want_folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  return right_kind && info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::optional<fs::path> monitor_file(std::string& problem) {
  const auto folder = target_dir();
  if (!folder || !fs::path(*folder).is_absolute()) {
    problem = "Pellanor is not installed: the installation folder (TargetDir) is not set in " +
              platform::paths::machine_hive_file().string() + "; the job is held.";
    return std::nullopt;
  }
  const fs::path file = fs::path(*folder) / kMonitorFileName;
  if (!fs::exists(file)) {
    problem = "The port monitor " + file.string() + " is missing; the job is held.";
    return std::nullopt;
  }
  if (!is_roots_alone(*folder, true) || !is_roots_alone(file, false)) {
    problem = "The port monitor " + file.string() +
              " is refused: it and its folder must belong to root and be writable by nobody else; the job is held.";
    return std::nullopt;
  }
  return file;
}

}  // namespace pellanor_backend
