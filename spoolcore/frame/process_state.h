#pragma once
// The library's process state: one set per process, shared by all its threads, created
// empty when the library is loaded. The objects of the kind loaded last belong to it too; they
// live in their own layer (store/object_store.h). The library has no locks: callers of one
// process do not overlap their calls (the port monitor works under its own lock).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/identity/credentials.h"
#include "spoolcore/frame/status_entry.h"

namespace spoolcore {

struct ProcessState {
  ProcessState();
  ~ProcessState();

  std::uint32_t interface_version = 0;  // replaced by every qsaInitialize
  std::string user_sid;                 // the user root while user_sid_set
  bool user_sid_set = false;
  std::string spool_folder;               // SpoolPath, read when a store is created
  std::string host_name = "<unknown>";    // refreshed by read_host_name()
  std::uint32_t task_manager_thread = 0;  // qsaSetTMHwnd, in the task manager's own process
  // qsaSetTaskManImpersonation: the user every start of the task manager runs as while set
  // (a copy of the caller's credentials).
  std::optional<platform::identity::Credentials> task_manager_credentials;
  // Inside qsaSetJobStatusesTogether: the entries wait to be written together at the end of the
  // run, and their announcements (job, code) for the commit.
  bool holding_announcements = false;
  std::vector<StatusEntry> held_entries;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> held_announcements;
};

ProcessState& process_state();

// HostName of the user root, "<unknown>" when it cannot be read; kept in the process state.
std::string read_host_name();

}  // namespace spoolcore
