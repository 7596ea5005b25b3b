/*
 * Reads the host name into a zeroed buffer. Passing one byte less than its size keeps the last
 * byte zero, so even a cut name ends in a NUL. An empty name gives nothing.
 */
#include "platform/identity/machine_name.h"

#include <unistd.h>

#include <climits>

namespace platform::identity {

std::optional<std::string> machine_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
  return std::string(name);
}

}  // namespace platform::identity
