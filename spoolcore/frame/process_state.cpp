/*
 * Holds the one process-wide state, created on first use as a function-local static, and refreshes
 * its host name from the product key.
 */
#include "spoolcore/frame/process_state.h"

#include "spoolcore/frame/registry_values.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/private/store_keys.h"

namespace spoolcore {

namespace reg = platform::registry;

ProcessState::ProcessState() = default;
ProcessState::~ProcessState() = default;

ProcessState& process_state() {
  static ProcessState state;
  return state;
}

std::string read_host_name() {
  ProcessState& state = process_state();
  // Reset first, so a failed open or read leaves "<unknown>" rather than an earlier name.
  state.host_name = "<unknown>";
  reg::RegKey key;
  if (open_user_key(kProductKey, reg::Access::Read, key) == reg::Status::Ok) {
    if (auto name = read_text_of_any_type(key, store_keys::kHostName, 1024)) state.host_name = *name;
  }
  return state.host_name;
}

}  // namespace spoolcore
