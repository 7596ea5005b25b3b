#pragma once
// Files dropped on a queue: only regular, readable, non-empty files are submitted; every other
// name gets a line saying why, so that a drop never makes an empty job.

#include <string>
#include <vector>

namespace deskpane {

struct DropCheck {
  std::vector<std::string> accepted;
  std::vector<std::string> refusals;  // one line per refused name
};

DropCheck check_dropped_files(const std::vector<std::string>& paths);

}  // namespace deskpane
