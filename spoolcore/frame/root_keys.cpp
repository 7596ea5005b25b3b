/*
 * Resolves the registry root for each key path. User paths go through user_root, which reads the
 * process state at every call and puts them under HKEY_USERS\<SID> while a user identity is set,
 * or under the current user's hive otherwise. Machine paths always go to LocalMachine. Each
 * function hands the root and the path straight to the platform registry call and returns its
 * status unchanged.
 */
#include "spoolcore/frame/root_keys.h"

#include "spoolcore/frame/process_state.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// The user root as it is selected now: HKEY_USERS\<SID> while an identity is set.
struct UserRoot {
  reg::RootKey root;
  std::string path;
};

UserRoot user_root(std::string_view path) {
  const ProcessState& state = process_state();
  // For example, with SID S and path "Software\X", the key opened is "S\Software\X" under Users.
  if (state.user_sid_set) return {reg::RootKey::Users, state.user_sid + "\\" + std::string(path)};
  return {reg::RootKey::CurrentUser, std::string(path)};
}

}  // namespace

std::string product_path(std::string_view name) {
  std::string path(kProductKey);
  path += '\\';
  path += name;
  return path;
}

reg::Status open_user_key(std::string_view path, reg::Access access, reg::RegKey& out) {
  UserRoot where = user_root(path);
  return reg::open_key(where.root, where.path, access, out);
}

reg::Status create_user_key(std::string_view path, reg::RegKey& out) {
  UserRoot where = user_root(path);
  return reg::create_key(where.root, where.path, out);
}

reg::Status delete_user_key(std::string_view path) {
  UserRoot where = user_root(path);
  return reg::delete_key(where.root, where.path);
}

reg::Status open_machine_key(std::string_view path, reg::Access access, reg::RegKey& out) {
  return reg::open_key(reg::RootKey::LocalMachine, path, access, out);
}

reg::Status create_machine_key(std::string_view path, reg::RegKey& out) {
  return reg::create_key(reg::RootKey::LocalMachine, path, out);
}

}  // namespace spoolcore
