// The printer map: for each printer of a user, the queue its documents go to. One REG_DWORD
// value per printer under Software\Corvane\Pellanor\Printer Map of the user's hive.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/identity/sid.h"
#include "platform/paths/state_paths.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/private/printer_map_reason.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

namespace reg = platform::registry;
using namespace spoolcore;

namespace {

// The map of the current user's hive when no user identity is set and the caller asks for it;
// otherwise the map of the hive that the SID names.
reg::Status open_printer_map(const char* sid, bool use_current_user, reg::RegKey& out) {
  const std::string map = product_path(store_keys::kPrinterMap);
  if (!process_state().user_sid_set && use_current_user)
    return reg::open_key(reg::RootKey::CurrentUser, map, reg::Access::Read, out);
  // The SID names a hive, so only a user SID text is taken.
  if (!sid || !platform::identity::is_user_sid(sid)) return reg::Status::InvalidParameter;
  return reg::open_key(reg::RootKey::Users, std::string(sid) + "\\" + map, reg::Access::Read, out);
}

// The text names the hive file: a damaged one does so itself, else its path comes first.
std::string why_unreadable(const char* sid, reg::Status status) {
  std::string text = reg::status_message(status);
  if (status == reg::Status::BadDatabase || status == reg::Status::IoError || !sid) return text;
  auto file = platform::paths::user_hive_file(sid);
  return file ? file->string() + ": " + text : text;
}

void give_reason(const std::string& text, char* reason, uint32_t reason_size) {
  if (reason == nullptr || reason_size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), reason_size - 1);
  std::memcpy(reason, text.data(), n);
  reason[n] = '\0';
}

}  // namespace

extern "C" SPOOLCORE_API uint32_t qsaGetSidQidFromPrinter(const char* sid, const char* printer_name,
                                                          int32_t use_current_user) {
  return qsaGetSidQidFromPrinterReason(sid, printer_name, use_current_user, nullptr, 0);
}

extern "C" SPOOLCORE_API uint32_t qsaGetSidQidFromPrinterReason(const char* sid, const char* printer_name,
                                                                int32_t use_current_user, char* reason,
                                                                uint32_t reason_size) {
  give_reason("", reason, reason_size);
  if (!printer_name) return 0;
  reg::RegKey key;
  if (const reg::Status opened = open_printer_map(sid, use_current_user != 0, key); opened != reg::Status::Ok) {
    // A map that is not there is no mapping; a hive that cannot be read is another matter.
    if (opened != reg::Status::NotFound && opened != reg::Status::InvalidParameter)
      give_reason(why_unreadable(sid, opened), reason, reason_size);
    return 0;
  }
  // Read into four bytes whatever the value's type.
  std::array<std::byte, 4> data{};
  reg::ValueInfo info;
  if (key.query_value(printer_name, info, data) != reg::Status::Ok) return 0;
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 |
         static_cast<uint32_t>(data[3]) << 24;
}
