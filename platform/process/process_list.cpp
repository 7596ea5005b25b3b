/*
 * Lists processes by scanning /proc: for each numeric entry it reads the exe link and the
 * effective uid from the status file, and skips any process where either cannot be read. Lookups
 * by executable resolve the caller's path the same way the kernel reports exe, then compare whole
 * paths for equality. The list is sorted by pid, so find_process returns the lowest matching pid.
 */
#include "platform/process/process_list.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::process {
namespace fs = std::filesystem;
namespace {

std::optional<pid_t> pid_of(const std::string& name) {
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // Rejects non-numeric names such as "self", partial numbers such as "12a" (parsing stops at 'a',
  // so end falls short) and pids of zero or below.
  if (ec != std::errc{} || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

// The effective uid: the second number of the "Uid:" line (real, effective, saved, fs).
std::optional<uid_t> effective_uid(const fs::path& proc_dir) {
  std::ifstream status(proc_dir / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Uid:")) continue;
    std::istringstream fields(line.substr(4));
    unsigned long real = 0, effective = 0;
    // From "Uid:\t1000\t0\t0\t0", the effective uid 0 is returned. A line missing its second
    // number gives nullopt.
    if (fields >> real >> effective) return static_cast<uid_t>(effective);
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ProcessEntry> entry_of(const fs::path& proc_dir, pid_t pid) {
  std::error_code ec;
  fs::path exe = fs::read_symlink(proc_dir / "exe", ec);
  // A failed read, as for other users' processes or kernel threads without an exe, leaves the
  // process out.
  if (ec || exe.empty() || !exe.is_absolute()) return std::nullopt;
  auto uid = effective_uid(proc_dir);
  if (!uid) return std::nullopt;
  return ProcessEntry{pid, std::move(exe), *uid};
}

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  // If either step fails, ec is set and the lexically normalised input is used instead, so links
  // are then not followed.
  fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path.lexically_normal() : real;
}

}  // namespace

std::vector<ProcessEntry> running_processes() {
  std::vector<ProcessEntry> entries;
  std::error_code ec;
  // A failed increment sets ec and ends the scan early with whatever was gathered. A process that
  // ends during the scan simply fails entry_of.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    auto pid = pid_of(it->path().filename().string());
    if (!pid) continue;
    if (auto entry = entry_of(it->path(), *pid)) entries.push_back(std::move(*entry));
  }
  // The sort gives the pid order that find_process relies on for "lowest pid".
  std::sort(entries.begin(), entries.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return entries;
}

std::optional<ProcessEntry> process_entry(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  return entry_of(fs::path("/proc") / std::to_string(pid), pid);
}

bool runs_executable(const ProcessEntry& entry, const fs::path& executable) {
  return entry.executable == resolved(executable);
}

std::vector<ProcessEntry> processes_of(const fs::path& executable) {
  fs::path wanted = resolved(executable);
  std::vector<ProcessEntry> matches;
  for (auto& entry : running_processes())
    if (entry.executable == wanted) matches.push_back(std::move(entry));
  return matches;
}

std::optional<pid_t> find_process(const fs::path& executable, uid_t uid) {
  for (const auto& entry : processes_of(executable))
    if (entry.uid == uid) return entry.pid;
  return std::nullopt;
}

}  // namespace platform::process
