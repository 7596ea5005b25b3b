#include "spoolcore/task_manager/task_manager_process.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/identity/credentials.h"
#include "platform/ipc/instance_lock.h"
#include "platform/process/process_list.h"
#include "platform/process/spawn.h"
#include "spoolcore/frame/error_box.h"
#include "spoolcore/frame/installation_folder.h"
#include "spoolcore/frame/installed_program.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/private/task_manager_lock.h"

namespace spoolcore {

namespace identity = platform::identity;
namespace process = platform::process;

namespace {

// The buffer in which the installation folder is looked up for a start.
constexpr std::size_t kStartFolderBuffer = 512;

// Who the task manager runs as, or nothing for this process's own user. False when it must
// not be started at all: the user identity names a user whose credentials cannot be had,
// and starting it as this process's user (root, in the print backend) would hand that user's
// work to the wrong identity.
bool choose_credentials(std::optional<identity::Credentials>& out) {
  const ProcessState& state = process_state();
  if (state.task_manager_credentials) {
    out = state.task_manager_credentials;
    return true;
  }
  if (!state.user_sid_set) {
    out.reset();
    return true;
  }
  std::error_code ec;
  out = identity::credentials_of_sid(state.user_sid, ec);
  if (!out) {
    show_error_box("DuplicateToken", ec.value());
    return false;
  }
  return true;
}

// The argument vector of a start: <folder>/jobwarden, then "{<SID>}" as an argument of its
// own while a user identity is set.
std::vector<std::string> arguments_in(const std::filesystem::path& folder) {
  std::vector<std::string> argv{(folder / kTaskManagerProgram).string()};
  const ProcessState& state = process_state();
  // The task manager ignores it; it tells an onlooker whom the process works for.
  if (state.user_sid_set) argv.push_back("{" + state.user_sid + "}");
  return argv;
}

}  // namespace

// Only the holder of the task manager's lock in this state root's runtime folder: another
// state root's task manager of the same user (tests, a second checkout) is never addressed.
std::optional<pid_t> running_task_manager() {
  const std::optional<pid_t> holder = platform::ipc::InstanceLock::holder(kTaskManagerInstanceLock, library_user());
  if (!holder) return std::nullopt;
  auto program = installed_program(task_manager_image_name());
  if (!program) return std::nullopt;
  // Only the holder is looked at: a submission asks this once per job, and a list of every
  // process of the machine costs hundreds of reads.
  const std::optional<process::ProcessEntry> entry = process::process_entry(*holder);
  if (!entry || entry->uid != library_user() || !process::runs_executable(*entry, *program)) return std::nullopt;
  return entry->pid;
}

void start_task_manager() {
  auto folder = absolute_installation_folder(kStartFolderBuffer);
  if (!folder) {
    // No installation folder, or a relative one that would depend on the caller's folder.
    show_error_box("CreateProcess", installation_folder(kStartFolderBuffer).empty() ? ENOENT : EINVAL);
    return;
  }
  std::optional<identity::Credentials> credentials;
  if (!choose_credentials(credentials)) return;

  process::SpawnOptions options;
  options.argv = arguments_in(*folder);
  options.working_dir = *folder;
  if (credentials) {
    options.environment = credentials->environment;
  } else {
    std::error_code ec;
    if (auto own = identity::current_credentials(ec)) options.environment = own->environment;
  }
  options.credentials = std::move(credentials);
  // A program of its own: its own session, nothing of the caller's terminal or streams.
  options.detached = true;
  options.stdin_fd = options.stdout_fd = options.stderr_fd = process::kNullStream;

  std::error_code ec;
  auto child = process::spawn(options, ec);
  if (!child) show_error_box(options.credentials ? "CreateProcessAsUser" : "CreateProcess", ec.value());
  // Dropping the child keeps nothing of it; it is reaped when it ends.
}

}  // namespace spoolcore
