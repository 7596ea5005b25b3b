/*
 * Builds a user's environment as NAME=value strings from an Account alone. Empty fields fall back
 * to HOME=/ and SHELL=/bin/sh, and USER and LOGNAME are left out when the name is empty.
 */
#include "platform/identity/session_environment.h"

#include <cstdlib>

#include <sys/stat.h>

#include "platform/identity/local_system.h"

namespace platform::identity {
namespace {

constexpr const char* kUserPath = "/usr/local/bin:/usr/bin:/bin";
constexpr const char* kRootPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// The user's runtime folder as the login manager creates it; a folder of another owner (or
// none at all) is not handed on.
bool has_runtime_dir(uid_t uid, const std::string& dir) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link at the path does not count as the folder.
  // Neither does a folder owned by another uid.
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

}  // namespace

std::vector<std::string> session_environment(const Account& account) {
  std::vector<std::string> env;
  env.push_back("HOME=" + (account.home.empty() ? std::string("/") : account.home));
  if (!account.name.empty()) {
    env.push_back("USER=" + account.name);
    env.push_back("LOGNAME=" + account.name);
  }
  env.push_back("SHELL=" + (account.shell.empty() ? std::string("/bin/sh") : account.shell));
  // Only uid 0 gets the sbin directories.
  env.push_back(std::string("PATH=") + (is_local_system(account.uid) ? kRootPath : kUserPath));
  // For uid 1000 this is /run/user/1000.
  std::string runtime_dir = "/run/user/" + std::to_string(account.uid);
  if (has_runtime_dir(account.uid, runtime_dir)) env.push_back("XDG_RUNTIME_DIR=" + runtime_dir);
  // An empty value is not passed on.
  if (const char* root = std::getenv("PELLANOR_ROOT"); root != nullptr && *root != '\0')
    env.push_back(std::string("PELLANOR_ROOT=") + root);
  return env;
}

}  // namespace platform::identity
