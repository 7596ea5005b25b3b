#include "platform/files/error_text.h"

#include <cstring>

namespace platform::files {

std::optional<std::string> system_error_text(int code) {
  // An error number without a name is one the system does not know; its text would only
  // be "Unknown error N".
  if (::strerrorname_np(code) == nullptr) return std::nullopt;
  char buffer[256];
  // The GNU form: returns the text, which may or may not be in the buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(text);
}

}  // namespace platform::files
