#include "spoolcore/frame/installed_program.h"

#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "platform/process/process_list.h"
#include "spoolcore/frame/installation_folder.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/registry_values.h"
#include "spoolcore/frame/root_keys.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// TMExeName is read with a 50-byte buffer: 49 characters and the NUL.
constexpr std::size_t kImageNameBuffer = 50;
// The buffer in which the library looks up the installation folder for its programs.
constexpr std::size_t kFolderBuffer = 512;

}  // namespace

uid_t library_user() {
  const ProcessState& state = process_state();
  if (state.user_sid_set) {
    if (auto uid = platform::identity::uid_of_sid(state.user_sid)) return *uid;
  }
  return platform::identity::effective_uid();
}

bool is_bare_file_name(std::string_view name) {
  return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string task_manager_image_name() {
  reg::RegKey key;
  if (open_user_key(kProductKey, reg::Access::Read, key) == reg::Status::Ok) {
    auto name = read_text_of_any_type(key, "TMExeName", kImageNameBuffer);
    // Only a file name in the installation folder can name the task manager.
    if (name && is_bare_file_name(*name)) return *name;
  }
  return std::string(kTaskManagerProgram);
}

std::optional<std::filesystem::path> absolute_installation_folder(std::size_t buffer_size) {
  std::filesystem::path folder = installation_folder(buffer_size);
  if (folder.empty() || !folder.is_absolute()) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> installed_program(std::string_view name) {
  if (!is_bare_file_name(name)) return std::nullopt;
  auto folder = absolute_installation_folder(kFolderBuffer);
  if (!folder) return std::nullopt;
  return *folder / name;
}

std::optional<pid_t> find_installed_process(std::string_view name) {
  auto program = installed_program(name);
  if (!program) return std::nullopt;
  return platform::process::find_process(*program, library_user());
}

}  // namespace spoolcore
