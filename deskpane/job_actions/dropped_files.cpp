/*
 * Sorts dropped paths into printable files and refusal messages, keeping their order and putting
 * each path in exactly one list.
 */
#include "deskpane/job_actions/dropped_files.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace deskpane {
namespace {

namespace fs = std::filesystem;

// Why the name cannot be printed; nothing when it can.
std::optional<std::string> refusal(const std::string& path) {
  std::error_code ec;
  // status follows links, so a link to a readable file passes. The checks run from missing to
  // empty, and the first that fails names the reason.
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return "does not exist";
  if (fs::is_directory(status)) return "is a folder";
  if (!fs::is_regular_file(status)) return "is not a regular file";
  // Opening the file tests read permission, which the status alone does not show.
  if (!std::ifstream(path, std::ios::binary).is_open()) return "cannot be read";
  const auto size = fs::file_size(path, ec);
  if (ec) return "cannot be read";
  if (size == 0) return "is empty";
  return std::nullopt;
}

}  // namespace

DropCheck check_dropped_files(const std::vector<std::string>& paths) {
  DropCheck check;
  for (const std::string& path : paths) {
    if (auto why = refusal(path)) {
      check.refusals.push_back("\"" + path + "\" " + *why + " and was not printed.");
    } else {
      check.accepted.push_back(path);
    }
  }
  return check;
}

}  // namespace deskpane
