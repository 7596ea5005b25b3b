/*
 * Runs purgetool's purge. In folder mode it removes that one tree; otherwise it closes the
 * management program, removes the spool folder and deletes the product key. told prints each
 * failure on stderr, and every failure makes the exit code 1.
 */
#include "install/purgetool/purge_run.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "install/purgetool/install_purger.h"
#include "install/purgetool/program_closer.h"
#include "spoolcore/spoolcore.h"

namespace purgetool {
namespace fs = std::filesystem;

namespace {

bool told(const std::string& problem) {
  if (problem.empty()) return false;
  std::fprintf(stderr, "Purgetool: %s\n", problem.c_str());
  return true;
}

std::string installation_folder() {
  // Because the buffer starts zeroed, a base path that was never written reads as empty, which
  // purge treats as no installation folder.
  std::array<char, 4096> buffer{};
  qsaGetBasePath(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  return buffer.data();
}

bool close_management_program(const fs::path& installation) {
  CloseReport report = close_program(installation / kManagementProgram);
  for (const auto& problem : report.problems)
    told("the management program (process " + problem + ") could not be closed");
  return report.problems.empty();
}

}  // namespace

int purge(const PurgeOptions& options) {
  const InstallPurger purger;
  if (options.folder) return told(purger.delete_folder_tree(*options.folder)) ? 1 : 0;

  bool failed = false;
  const fs::path installation = installation_folder();
  // A missing installation folder is only a notice, not a failure; the product key is still
  // deleted.
  if (installation.empty()) {
    std::fprintf(
        stderr,
        "Purgetool: no installation folder (TargetDir) is set: no program to close, no spool folder to remove\n");
  } else if (!installation.is_absolute()) {
    failed = told("the installation folder (TargetDir) \"" + installation.string() +
                  "\" is no absolute path: no program is closed and no spool folder removed");
  } else {
    failed = !close_management_program(installation);
    if (!options.keep_spool)
      failed = told(purger.delete_folder_tree(installation / "Spool", platform::files::TopLink::EmptyTarget)) || failed;
  }
  failed = told(purger.purge_registry()) || failed;
  std::this_thread::yield();
  return failed ? 1 : 0;
}

}  // namespace purgetool
