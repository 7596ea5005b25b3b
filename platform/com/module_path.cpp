/*
 * Finds the file of the running program, or of the loaded file holding an address.
 */
#include "platform/com/module_path.h"

#include <system_error>

#include <dlfcn.h>

namespace platform::com {

std::optional<std::filesystem::path> module_path() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> module_path_of(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
  std::error_code ec;
  // canonical makes the loader's name absolute and fails when the file is gone.
  std::filesystem::path path = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) return std::nullopt;
  return path;
}

}  // namespace platform::com
