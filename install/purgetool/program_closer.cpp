#include "install/purgetool/program_closer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>

#include "platform/files/unique_fd.h"
#include "platform/process/pidfd.h"
#include "platform/process/process_list.h"

namespace purgetool {
namespace process = platform::process;

namespace {

bool runs(pid_t pid, const std::filesystem::path& program) {
  auto now = process::processes_of(program);
  return std::any_of(now.begin(), now.end(), [&](const process::ProcessEntry& entry) { return entry.pid == pid; });
}

std::string problem(pid_t pid, int error) {
  return std::to_string(pid) + ": " + std::generic_category().message(error);
}

}  // namespace

CloseReport close_program(const std::filesystem::path& program) {
  CloseReport report;
  for (const auto& entry : process::processes_of(program)) {
    platform::files::UniqueFd fd(process::open_pidfd(entry.pid));
    if (!fd) {
      if (errno != ESRCH) report.problems.push_back(problem(entry.pid, errno));
      continue;
    }
    // The descriptor names one process for good; the pid could have been given to another
    // program between the listing and the descriptor, so it is looked at once more.
    if (!runs(entry.pid, program)) continue;
    if (process::send_signal(fd.get(), SIGTERM) == 0) {
      ++report.closed;
    } else if (errno != ESRCH) {
      report.problems.push_back(problem(entry.pid, errno));
    }
  }
  return report;
}

}  // namespace purgetool
