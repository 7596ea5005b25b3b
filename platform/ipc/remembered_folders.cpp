#include "platform/ipc/remembered_folders.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "platform/ipc/runtime_location.h"

namespace platform::ipc {
namespace {

struct Remembered {
  uid_t reader = 0;  // the effective user that found it
  uid_t uid = 0;
  std::filesystem::path folder;
};

// A process reaches a few users at most; more are simply looked up each time.
constexpr std::size_t kMostRemembered = 8;

struct Folders {
  std::mutex mutex;
  std::vector<Remembered> entries;
};

Folders& folders() {
  static Folders instance;
  return instance;
}

bool is_for(const Remembered& entry, uid_t uid) { return entry.uid == uid && entry.reader == ::geteuid(); }

}  // namespace

std::optional<std::filesystem::path> remembered_folder(uid_t uid) {
  Folders& all = folders();
  std::lock_guard lock(all.mutex);
  auto it = std::find_if(all.entries.begin(), all.entries.end(), [&](const Remembered& e) { return is_for(e, uid); });
  // A folder of another state root (the environment changed) is not this one's.
  if (it == all.entries.end() || it->folder.parent_path() != runtime_parent()) return std::nullopt;
  return it->folder;
}

void remember_folder(uid_t uid, const std::filesystem::path& folder) {
  Folders& all = folders();
  std::lock_guard lock(all.mutex);
  std::erase_if(all.entries, [&](const Remembered& e) { return is_for(e, uid); });
  if (all.entries.size() == kMostRemembered) all.entries.erase(all.entries.begin());
  all.entries.push_back({::geteuid(), uid, folder});
}

void forget_folder(uid_t uid) {
  Folders& all = folders();
  std::lock_guard lock(all.mutex);
  std::erase_if(all.entries, [&](const Remembered& e) { return is_for(e, uid); });
}

}  // namespace platform::ipc
