#pragma once
// Where a user's runtime folder lies. One rule for every process of one user and one state
// root, whatever its environment: the folder "pellanor-<uid>-<16 hexadecimal digits>" in the
// state root's shared "run" folder, or in /tmp without a state root. The digits are random,
// drawn by the user's first process and recorded in the user's own hive (key "Runtime", value
// "Folder"), which nobody else can read: another user cannot guess the name, so cannot make
// that folder first. Should somebody make it all the same (the name seen in a listing and
// the folder gone, as after a restart), the user's next process that sets up moves every
// process of the user to a new name.

#include <filesystem>
#include <system_error>

#include <sys/types.h>

namespace platform::ipc {

// The folder that holds every user's runtime folder of this state root.
std::filesystem::path runtime_parent();

// The runtime folder of `uid` as its hive records it. With `record` (only for this process's
// own user), a name is drawn and recorded when none is. Errors: no_such_file_or_directory when
// none is recorded (or the hive is missing), permission_denied when the hive is not this
// process's to read (or to write, with `record`), io_error for any other failure of the hive.
std::error_code recorded_runtime_folder(uid_t uid, bool record, std::filesystem::path& folder);

// This process's user found `refused` (the recorded folder) made by somebody else: a new name
// is drawn and recorded unless another process of the user did so already. `folder` is the one
// to use now.
std::error_code renew_runtime_folder(const std::filesystem::path& refused, std::filesystem::path& folder);

}  // namespace platform::ipc
