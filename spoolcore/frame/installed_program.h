#pragma once
// The system's programs as running processes. A program is recognised by the exact path of
// its executable in the installation folder and by the user it runs as, never by a name
// suffix: a look-alike of another name or folder, or the same program of another user, is
// not it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace spoolcore {

// The task manager's file name in the installation folder; also the default of TMExeName.
inline constexpr std::string_view kTaskManagerProgram = "jobwarden";

// The user the library works for: the user identity set with qsaSetUserSid, else the
// effective user of this process. Its runtime folder holds the task manager's event and queue.
uid_t library_user();

// The image name by which the running task manager is recognised: TMExeName of the user root
// when it is a bare file name that fits a 50-byte buffer, else "jobwarden".
std::string task_manager_image_name();

// True for a bare file name: not empty, no "/", no "..", not ".".
[[nodiscard]] bool is_bare_file_name(std::string_view name);

// The installation folder when it is set and absolute (buffer of `buffer_size` bytes).
[[nodiscard]] std::optional<std::filesystem::path> absolute_installation_folder(std::size_t buffer_size);

// TargetDir/<name>; nothing when the installation folder is empty or relative or the name is
// not a bare file name.
[[nodiscard]] std::optional<std::filesystem::path> installed_program(std::string_view name);

// The first process (lowest pid) of the library's user that runs TargetDir/<name>.
[[nodiscard]] std::optional<pid_t> find_installed_process(std::string_view name);

}  // namespace spoolcore
