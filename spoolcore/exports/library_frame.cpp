// The library frame: initialisation, the user identity, the installation folder.

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "platform/files/drop_folder.h"
#include "platform/identity/sid.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/frame/installation_folder.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/registry_values.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/object_store.h"

namespace reg = platform::registry;
using namespace spoolcore;

namespace {

// The buffer that the library itself uses for the installation folder.
constexpr std::size_t kPathBuffer = 260;

void clear_user_identity() { process_state().user_sid_set = false; }

// SpoolPath is read once per store: a later change is seen after qsaDeInitialize.
void read_spool_folder() {
  process_state().spool_folder.clear();  // a SpoolPath removed since the last start is gone
  reg::RegKey key;
  if (open_user_key(kProductKey, reg::Access::Read, key) != reg::Status::Ok) return;
  process_state().spool_folder = read_text_of_any_type(key, "SpoolPath", 1024).value_or("");
}

bool create_store() {
  if (!create_object_store()) return false;
  read_host_name();
  read_spool_folder();
  return true;
}

// An existing spool folder that not every user can drop copies into is used as it is, and
// said once per process: it is the set-up's to mend.
void report_spool_folder(const std::string& folder, const std::string& concern) {
  static std::atomic<bool> reported{false};  // once per process, not once per qsaInitialize
  if (reported.exchange(true)) return;
  platform::msgbox::show({"Spoolcore()",
                          "SPOOLCORE::qsaInitialize Warning: the spool folder " + folder + " is used as it is, but " +
                              concern + ": users other than its owner may not be able to submit jobs",
                          platform::msgbox::Icon::Warning, platform::msgbox::Buttons::Ok});
}

// The spool folder below the installation folder; nothing without an installation folder,
// so that no folder appears at the file system's root. Every user submits into it (each
// copy is its user's own), so it is made a drop folder: owned by root, mode 1733.
void create_spool_folder() {
  std::string installation = installation_folder(kPathBuffer);
  if (installation.empty()) return;
  const std::string folder = spool_folder_below(installation);
  bool created = false;
  if (platform::files::create_drop_folder(folder, created) || created) return;
  if (std::string concern = platform::files::drop_folder_concern(folder); !concern.empty())
    report_spool_folder(folder, concern);
}

}  // namespace

extern "C" {

SPOOLCORE_API ResultCode qsaInitialize(uint32_t interface_version) {
  ProcessState& state = process_state();
  state.interface_version = interface_version;
  if (!object_store()) create_store();
  create_spool_folder();
  clear_user_identity();
  return object_store() ? ResultCode::Success : ResultCode::Failure;
}

SPOOLCORE_API ResultCode qsaDeInitialize(void) {
  destroy_object_store();
  return ResultCode::Success;
}

SPOOLCORE_API uint8_t qsaSetUserSid(const char* sid) {
  // The SID names a hive file: only the canonical user SID texts are taken.
  ProcessState& state = process_state();
  if (!sid || !*sid || !platform::identity::is_user_sid(sid)) {
    state.user_sid_set = false;
    return 0;
  }
  state.user_sid = sid;
  state.user_sid_set = true;
  return 1;
}

SPOOLCORE_API ResultCode qsaGetBasePath(char* buffer, uint32_t size) {
  if (!buffer || size == 0) return ResultCode::Success;
  std::memset(buffer, 0, size);
  std::string folder = installation_folder(size);
  std::memcpy(buffer, folder.data(), folder.size());
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaTrace(void) { return ResultCode::Success; }

}  // extern "C"
