/*
 * Finds, and when asked makes, a user's hive below that user's home for a process of another user.
 * locate_home_hive opens the home, walks the hive's folders from it with open_owned_folder and
 * stats the file inside the held folder. When a folder or the file is missing and creation is
 * wanted, make_hive runs make_as_user in a child that has become the user, and the lookup runs
 * once more. The caller gets the held folder, the file's stat and a /proc/self/fd path that
 * reaches the file through that folder.
 */
#include "platform/registry/home_hive.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/owned_folder.h"
#include "platform/identity/credentials.h"
#include "platform/identity/run_as.h"
#include "platform/paths/state_paths.h"
#include "platform/registry/hive.h"

namespace platform::registry {
namespace fs = std::filesystem;
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// What the child that makes the hive reports.
enum MadeAs { kMade = 0, kExisted = 1, kRefused = 2, kFailed = 3 };

Status refuse(const fs::path& shown, const std::string& why) {
  set_last_hive_error(Status::BadDatabase, shown.string() + ": " + why);
  return Status::BadDatabase;
}

// The home folder as the account database names it, accepted when it is the user's or root's.
files::UniqueFd open_home(uid_t owner, const fs::path& home, int& error) {
  files::UniqueFd fd(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0) {
    error = errno;
    return {};
  }
  // A home owned by root is accepted as well. Any other owner gives EPERM, which callers read as a
  // refusal rather than as a missing folder.
  if (info.st_uid != owner && info.st_uid != 0) {
    error = EPERM;
    return {};
  }
  error = 0;
  return fd;
}

files::UniqueFd open_folder(uid_t owner, const fs::path& home, bool create, std::error_code& ec) {
  int error = 0;
  files::UniqueFd home_fd = open_home(owner, home, error);
  if (!home_fd) {
    ec = std::error_code(error, std::system_category());
    return {};
  }
  const std::vector<std::string> folders = paths::home_hive_folders();
  return files::open_owned_folder(home_fd.get(), folders, {owner, create, kFolderMode}, ec);
}

// Run in a child that has become the user: the folders and an empty hive file, as the user's.
int make_as_user(uid_t owner, const fs::path& home) {
  std::error_code ec;
  files::UniqueFd folder = open_folder(owner, home, true, ec);
  // EPERM from the walk becomes kRefused, so the parent can tell a link or a foreign folder apart
  // from other failures.
  if (!folder) return ec == std::errc::operation_not_permitted ? kRefused : kFailed;
  files::UniqueFd file(
      ::openat(folder.get(), paths::kHomeHiveFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  // O_EXCL turns a file that another process made meanwhile into EEXIST, which is reported as
  // kExisted and accepted by the parent.
  if (!file) return errno == EEXIST ? kExisted : kFailed;
  // fchmod sets exactly 0600, whatever the child's umask removed from the creation mode.
  return ::fchmod(file.get(), kFileMode) == 0 ? kMade : kFailed;
}

Status make_hive(uid_t owner, const fs::path& home, const fs::path& shown, bool& created) {
  // Only root can act as another user, so any other process gets AccessDenied without trying.
  if (::geteuid() != 0) return Status::AccessDenied;
  std::error_code ec;
  auto who = identity::credentials_of_uid(owner, ec);
  if (!who) return refuse(shown, "the user is unknown: " + ec.message());
  auto made = identity::run_as(
      *who, [&] { return make_as_user(owner, home); }, ec);
  if (!made) return refuse(shown, "cannot act as the user: " + ec.message());
  if (*made == kRefused) return refuse(shown, "a folder on the way is a link or not the user's own");
  if (*made != kMade && *made != kExisted) return refuse(shown, "the user cannot create the hive");
  // kExisted counts as success, but created stays false because this call did not make the file.
  created = *made == kMade;
  return Status::Ok;
}

}  // namespace

Status locate_home_hive(uid_t owner, const fs::path& shown, bool create, HomeHive& out, bool& created) {
  created = false;
  auto home = paths::home_of(owner);
  if (!home) return Status::NotFound;
  // At most two passes. The first looks and, if creation is allowed, makes what is missing; the
  // second looks again. For example, a missing folder gives ENOENT, make_hive reports kMade, and
  // the second pass returns Ok with created true.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code ec;
    out.folder = open_folder(owner, *home, false, ec);
    if (ec == std::errc::operation_not_permitted)
      return refuse(shown, "the home folder or a folder on the way is a link or not the user's own");
    // With AT_SYMLINK_NOFOLLOW, info describes the entry itself, so a link standing as the file
    // shows as a link rather than as its target.
    if (out.folder && ::fstatat(out.folder.get(), paths::kHomeHiveFile, &out.info, AT_SYMLINK_NOFOLLOW) == 0) {
      // The path runs through this process's descriptor of the held folder, so the user's folders
      // are not walked again by name. It works only while out.folder stays open.
      out.open_path = "/proc/self/fd/" + std::to_string(out.folder.get()) + "/" + paths::kHomeHiveFile;
      return Status::Ok;
    }
    if (out.folder && errno != ENOENT)
      return refuse(shown, std::string("cannot reach the hive: ") + std::strerror(errno));
    if (ec && ec != std::errc::no_such_file_or_directory)
      return refuse(shown, "cannot reach the folder of the hive: " + ec.message());
    // If the second pass still finds nothing after a successful make, the call refuses rather than
    // trying again.
    if (!create || attempt > 0) return create ? refuse(shown, "the hive vanished as it was made") : Status::NotFound;
    if (Status status = make_hive(owner, *home, shown, created); status != Status::Ok) return status;
  }
  return Status::NotFound;
}

}  // namespace platform::registry
