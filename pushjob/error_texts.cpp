#include "pushjob/error_texts.h"

#include "platform/files/error_text.h"

namespace pushjob {

namespace reg = platform::registry;

std::string system_error_text(int code) {
  if (auto text = platform::files::system_error_text(code)) return *text;
  return "Unknown Win32 error: " + std::to_string(static_cast<unsigned>(code));
}

std::string registry_error_text(reg::Status status) {
  std::string text(reg::status_text(status));
  if (status == reg::Status::BadDatabase || status == reg::Status::IoError) text += " (" + reg::last_hive_error() + ")";
  return text;
}

}  // namespace pushjob
