/*
 * Finds the spool folder, makes private copies of print files in it and deletes them again.
 * spool_folder prefers the folder held in process_state and falls back to the Spool folder below
 * the installation folder. Both copy functions hand the copy to library_user() when that user is
 * not this process's effective user. Unflushed copies go into a folder the caller takes once and
 * reach the disk through flush_spool_copies. Deletion first checks, through lies_in_spool_folder,
 * that the path names a regular file directly in one of the two folders.
 */
#include "spoolcore/jobs/spool_copy.h"

#include "platform/files/private_copy.h"
#include "platform/files/shared_flush.h"
#include "platform/identity/account.h"
#include "platform/identity/credentials.h"
#include "spoolcore/frame/installation_folder.h"
#include "spoolcore/frame/installed_program.h"
#include "spoolcore/frame/process_state.h"

namespace spoolcore {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFolderBuffer = 260;
constexpr std::string_view kSpoolPrefix = "KQP";

fs::path default_spool_folder() {
  const std::string installation = installation_folder(kFolderBuffer);
  // An empty installation folder leaves no default spool folder, so spool_folder is empty unless
  // one is configured.
  if (installation.empty()) return {};
  return spool_folder_below(installation);
}

// The owner that a copy made for another user must be handed to; nothing when this process
// is that user.
std::optional<platform::files::Owner> owner_for_library_user() {
  const uid_t user = library_user();
  if (user == platform::identity::effective_uid()) return std::nullopt;
  // The group stays -1 when no account is found for the user.
  platform::files::Owner owner{user, static_cast<gid_t>(-1)};
  if (auto account = platform::identity::account_of_uid(user)) owner.gid = account->gid;
  return owner;
}

// The folder as the file system names it, for comparisons; empty when it does not exist.
fs::path resolved(const fs::path& folder) {
  std::error_code ec;
  fs::path path = fs::canonical(folder, ec);
  // canonical resolves links and dot segments, so two spellings of one folder compare equal; a
  // missing folder fails and gives the empty path.
  return ec ? fs::path() : path;
}

}  // namespace

fs::path spool_folder() {
  const std::string& configured = process_state().spool_folder;
  if (!configured.empty()) return configured;
  return default_spool_folder();
}

std::optional<std::string> copy_to_spool(std::string_view file_path, std::error_code* error) {
  const fs::path folder = spool_folder();
  // An unknown spool folder or an empty file path gives nothing and leaves `error` untouched.
  if (folder.empty() || file_path.empty()) return std::nullopt;
  std::error_code ec;
  auto copy =
      platform::files::copy_to_private_file(fs::path(file_path), folder, kSpoolPrefix, owner_for_library_user(), ec);
  if (!copy) {
    if (error) *error = ec;
    return std::nullopt;
  }
  return copy->string();
}

std::optional<platform::files::UnflushedCopy> copy_to_spool_unflushed(std::string_view file_path,
                                                                      const fs::path& folder, std::error_code* error) {
  if (folder.empty() || file_path.empty()) return std::nullopt;
  std::error_code ec;
  auto copy = platform::files::copy_to_private_file_unflushed(fs::path(file_path), folder, kSpoolPrefix,
                                                              owner_for_library_user(), ec);
  // `error` is set only on a failure; a made copy is returned unflushed as it is.
  if (!copy && error) *error = ec;
  return copy;
}

std::vector<std::error_code> flush_spool_copies(std::span<platform::files::UniqueFd> copies, const fs::path& folder) {
  std::vector<std::error_code> errors;
  errors.reserve(copies.size());
  // flush_together yields one int per copy; 0 becomes an empty error_code, which means that copy
  // is on the disk.
  for (int error : platform::files::flush_together(copies, folder)) errors.emplace_back(error, std::system_category());
  return errors;
}

bool lies_in_spool_folder(std::string_view path) {
  const fs::path file(path);
  if (!file.is_absolute()) return false;  // never relative to whatever folder the caller is in
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is not taken for a regular file and
  // is never deleted.
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
  const fs::path parent = resolved(file.parent_path());
  if (parent.empty()) return false;
  // Both folders are checked, so a file in the default folder still counts while a configured
  // folder is set.
  for (const fs::path& folder : {spool_folder(), default_spool_folder()}) {
    if (!folder.empty() && resolved(folder) == parent) return true;
  }
  return false;
}

void delete_spool_copy(std::string_view path) {
  if (!lies_in_spool_folder(path)) return;
  std::error_code ignored;
  fs::remove(fs::path(path), ignored);
}

}  // namespace spoolcore
