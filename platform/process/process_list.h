#pragma once
// Running processes, recognised by the exact path of their executable and by their user:
// a program copied or linked under another name or folder, or the same program run by
// another user, is a different process to us. A name suffix proves nothing.
//
// The user of a process is its effective uid, the identity it acts with (what a Windows
// token names). Processes whose executable cannot be read (those of other users when the
// caller is not root, kernel threads, processes that have just ended) are left out, as are
// processes whose executable was deleted or replaced since they started.

#include <filesystem>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace platform::process {

struct ProcessEntry {
  pid_t pid = 0;
  std::filesystem::path executable;  // as the kernel resolved it: absolute, no links
  uid_t uid = 0;                     // effective uid
};

// Every process this caller may inspect, in pid order.
std::vector<ProcessEntry> running_processes();

// The processes that run exactly this executable. The path is resolved (links, "..")
// before the comparison, since the kernel reports resolved paths.
std::vector<ProcessEntry> processes_of(const std::filesystem::path& executable);

// The one process `pid`, when it runs and this caller may inspect it: a caller that knows
// the pid (from a lock's holder) asks for it alone rather than listing every process.
[[nodiscard]] std::optional<ProcessEntry> process_entry(pid_t pid);

// True when the process runs exactly this executable (resolved as for processes_of).
[[nodiscard]] bool runs_executable(const ProcessEntry& entry, const std::filesystem::path& executable);

// The first process (lowest pid) that runs exactly this executable as this user.
[[nodiscard]] std::optional<pid_t> find_process(const std::filesystem::path& executable, uid_t uid);

}  // namespace platform::process
