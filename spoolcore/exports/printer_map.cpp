// The printer map: for each printer of a user, the queue its documents go to. One REG_DWORD
// value per printer under Software\Corvane\Pellanor\Printer Map of the user's hive.

#include <array>
#include <cstddef>

#include "platform/identity/sid.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/root_keys.h"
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

}  // namespace

extern "C" SPOOLCORE_API uint32_t qsaGetSidQidFromPrinter(const char* sid, const char* printer_name,
                                                          int32_t use_current_user) {
  if (!printer_name) return 0;
  reg::RegKey key;
  if (open_printer_map(sid, use_current_user != 0, key) != reg::Status::Ok) return 0;
  // Read into four bytes whatever the value's type.
  std::array<std::byte, 4> data{};
  reg::ValueInfo info;
  if (key.query_value(printer_name, info, data) != reg::Status::Ok) return 0;
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}
