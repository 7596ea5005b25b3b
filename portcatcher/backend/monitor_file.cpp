/*
 * Finds the monitor library in the installation folder. It refuses the library unless the folder
 * is set and absolute, the file exists and it passes the root-ownership check. Each refusal sets
 * problem and returns nothing.
 */
#include "portcatcher/backend/monitor_file.h"

#include "platform/files/roots_alone.h"
#include "platform/paths/state_paths.h"
#include "spoolcore/private/installation_folder.h"
#include "spoolcore/private/monitor_port.h"

namespace portcatcher::backend {

namespace fs = std::filesystem;

std::optional<fs::path> monitor_file(std::string& problem) {
  const fs::path folder = spoolcore::installation::read_folder(4096);
  // A relative folder would resolve against the current directory, so only an absolute one is
  // accepted.
  if (folder.empty() || !folder.is_absolute()) {
    problem = "Pellanor is not installed: the installation folder (TargetDir) is not set in " +
              platform::paths::machine_hive_file().string() + "; the job is held.";
    return std::nullopt;
  }
  const fs::path file = folder / spoolcore::monitor_port::kMonitorLibrary;
  if (!fs::exists(file)) {
    problem = "The port monitor " + file.string() + " is missing; the job is held.";
    return std::nullopt;
  }
  // An empty reason means the file passed; any other text is quoted in the problem.
  if (std::string reason = platform::files::why_not_roots_alone(file); !reason.empty()) {
    problem = "The port monitor " + file.string() + " is refused: " + reason +
              "; it and every folder above it must belong to root and be writable by nobody else; the job is held.";
    return std::nullopt;
  }
  return file;
}

}  // namespace portcatcher::backend
