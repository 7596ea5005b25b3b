#include "platform/com/module_path.h"

#include <system_error>

namespace platform::com {

std::optional<std::filesystem::path> module_path() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace platform::com
