#include "platform/ipc/runtime_location.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/random.h>
#include <unistd.h>

#include "platform/identity/sid.h"
#include "platform/paths/shared_folders.h"
#include "platform/registry/registry.h"
#include "platform/registry/status_error.h"

namespace platform::ipc {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

constexpr std::string_view kKey = "Runtime";
constexpr std::string_view kValue = "Folder";
constexpr std::size_t kRandomBytes = 8;  // 2^64 names: far more than anybody can make folders for

std::string name_prefix(uid_t uid) { return "pellanor-" + std::to_string(uid) + "-"; }

// Only a name of the rule counts: whatever else a hive holds never becomes a path.
bool is_name_of(uid_t uid, const std::string& name) {
  const std::string prefix = name_prefix(uid);
  if (name.size() != prefix.size() + 2 * kRandomBytes || !name.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

std::error_code drawn_name(uid_t uid, std::string& name) {
  std::array<unsigned char, kRandomBytes> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    got += static_cast<std::size_t>(n);
  }
  name = name_prefix(uid);
  for (unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    name += digits;
  }
  return {};
}

// What the hive said stays in the code (locked, damaged), and it still compares as before.
std::error_code error_of(reg::Status status) { return reg::status_error(status); }

std::string key_path(uid_t uid) { return identity::sid_of_uid(uid) + "\\" + std::string(kKey); }

// The recorded name of `uid`.
std::error_code read_name(uid_t uid, std::string& name) {
  reg::RegKey key;
  if (reg::Status status = reg::open_key(reg::RootKey::Users, key_path(uid), reg::Access::Read, key);
      status != reg::Status::Ok)
    return error_of(status);
  if (key.get_string(kValue, name) != reg::Status::Ok || !is_name_of(uid, name))
    return std::make_error_code(std::errc::no_such_file_or_directory);
  return {};
}

// This process's user's recorded name, in one transaction a new one drawn and recorded when
// none is or when the recorded one is `replace`: two processes that find the same folder
// refused agree on one new name.
std::error_code record_name(const std::string* replace, std::string& name) {
  const uid_t uid = ::geteuid();
  // Recorded already, as nearly always: a plain read, no write lock on the hive.
  if (!read_name(uid, name) && !(replace && name == *replace)) return {};
  reg::RegKey key;
  if (reg::Status status = reg::create_key(reg::RootKey::Users, key_path(uid), key); status != reg::Status::Ok)
    return error_of(status);
  reg::Transaction transaction(key);
  if (transaction.status() != reg::Status::Ok) return error_of(transaction.status());
  if (key.get_string(kValue, name) == reg::Status::Ok && is_name_of(uid, name) && !(replace && name == *replace))
    return {};
  if (std::error_code ec = drawn_name(uid, name)) return ec;
  if (reg::Status status = key.set_string(kValue, name); status != reg::Status::Ok) return error_of(status);
  return error_of(transaction.commit());
}

}  // namespace

fs::path runtime_parent() {
  if (auto run = paths::shared_folder("run")) return *run;
  return "/tmp";
}

std::error_code recorded_runtime_folder(uid_t uid, bool record, fs::path& folder) {
  std::string name;
  const bool own = record && uid == ::geteuid();
  if (std::error_code ec = own ? record_name(nullptr, name) : read_name(uid, name)) return ec;
  folder = runtime_parent() / name;
  return {};
}

std::error_code renew_runtime_folder(const fs::path& refused, fs::path& folder) {
  const std::string old_name = refused.filename().string();
  std::string name;
  if (std::error_code ec = record_name(&old_name, name)) return ec;
  folder = runtime_parent() / name;
  return {};
}

}  // namespace platform::ipc
