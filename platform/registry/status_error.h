#pragma once
// A registry status as an error code, for the layers that report failures as std::error_code
// (the runtime folder, whose name a user's hive records): the code still says what the hive
// said (locked by another process, damaged) instead of a bare "Input/output error".

#include <system_error>

#include "platform/registry/registry.h"

namespace platform::registry {

// Its message is status_message(): for a damaged hive or a failed disk it names the hive's file
// from this thread's last_hive_error(), so it is read on the thread that met the failure, at
// once. It compares equal to the nearest generic condition: no_such_file_or_directory for
// NotFound, permission_denied for AccessDenied and BadDatabase, io_error for the rest.
std::error_code status_error(Status status);

// The code came from status_error().
bool is_status_error(const std::error_code& ec);

}  // namespace platform::registry
