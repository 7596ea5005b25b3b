// The name of the port monitor's port: PortName of the key VirtualPrinterPort below the
// product key of the machine hive, stored by the port monitor when its port is added.

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "spoolcore/frame/root_keys.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

namespace reg = platform::registry;
using namespace spoolcore;

namespace {

// The name is read through a 260-byte buffer; a longer one is not taken.
constexpr std::size_t kPortNameBuffer = 260;

// The VirtualPrinterPort key for writing, created when missing; only for a caller that may
// write the machine's product key.
bool create_port_key(reg::RegKey& out) {
  reg::RegKey product;
  if (open_machine_key(kProductKey, reg::Access::All, product) != reg::Status::Ok) return false;
  return product.create(store_keys::kVirtualPrinterPort, out) == reg::Status::Ok;
}

// The key for reading, so that every user can read the port name. A missing key is created
// empty by whoever may write the machine hive; the name is missing either way.
bool open_port_key_for_reading(reg::RegKey& out) {
  reg::RegKey product;
  if (open_machine_key(kProductKey, reg::Access::Read, product) != reg::Status::Ok) return false;
  if (product.open(store_keys::kVirtualPrinterPort, reg::Access::Read, out) == reg::Status::Ok) return true;
  reg::RegKey created;
  create_port_key(created);
  return false;
}

}  // namespace

extern "C" {

SPOOLCORE_API int32_t qsaSetPortNm(const char* port_name) {
  if (!port_name) return 0;
  reg::RegKey key;
  if (!create_port_key(key)) return 0;
  // Stored with its terminating NUL.
  const std::span<const char> text(port_name, std::strlen(port_name) + 1);
  return key.set_value(store_keys::kPortName, reg::ValueType::Sz, std::as_bytes(text)) == reg::Status::Ok ? 1 : 0;
}

SPOOLCORE_API int32_t qsaGetPortNm(char* buffer, uint32_t size) {
  reg::RegKey key;
  if (!open_port_key_for_reading(key)) return 0;
  std::array<std::byte, kPortNameBuffer> data{};
  reg::ValueInfo info;
  if (key.query_value(store_keys::kPortName, info, data) != reg::Status::Ok) return 0;
  // The name with its NUL must be shorter than the caller's buffer; the buffer is left alone
  // otherwise.
  if (!buffer || info.size >= size) return 0;
  std::memcpy(buffer, data.data(), info.size);
  buffer[info.size] = '\0';  // a value of another type may lack its NUL
  return 1;
}

}  // extern "C"
