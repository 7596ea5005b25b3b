/*
 * Carries out purgetool's removal steps and turns each outcome into either an empty string or a
 * reason, treating anything already gone as done.
 */
#include "install/purgetool/install_purger.h"

namespace purgetool {
namespace reg = platform::registry;
namespace files = platform::files;

reg::Status InstallPurger::delete_key_tree(const reg::RegKey& parent, std::string_view name) const {
  reg::Status status = parent.delete_tree(name);
  return status == reg::Status::NotFound ? reg::Status::Ok : status;
}

std::string InstallPurger::delete_folder_tree(const std::filesystem::path& folder, files::TopLink top_link) const {
  files::RemovalReport report;
  std::error_code ec = files::remove_folder_tree(folder, report, top_link);
  if (ec == std::errc::no_such_file_or_directory) return {};
  if (ec == std::errc::too_many_symbolic_link_levels)
    return "the folder " + folder.string() + " was not removed: a folder on its path is a link";
  if (ec) return "the folder " + folder.string() + " was not removed: " + ec.message();
  if (report.complete()) return {};
  // A removal that ran but left entries says how many and gives the first reason, for example "3
  // entries of /x stayed, the first ...".
  return std::to_string(report.left) + " entries of " + folder.string() + " stayed, the first " + report.first_problem;
}

std::string InstallPurger::purge_registry() const {
  reg::RegKey company;
  reg::Status status = reg::open_key(reg::RootKey::LocalMachine, kCompanyKey, reg::Access::All, company);
  // A missing company key skips the deletion; the NotFound check below then counts it as done.
  if (status == reg::Status::Ok) status = delete_key_tree(company, kProductKeyName);
  if (status == reg::Status::Ok || status == reg::Status::NotFound) return {};
  return "the product key HKEY_LOCAL_MACHINE\\" + std::string(kCompanyKey) + "\\" + std::string(kProductKeyName) +
         " was not removed: " + reg::status_message(status);
}

}  // namespace purgetool
