/*
 * Uses the platform's text for an error number when it has one. Otherwise it falls back to a text
 * that names the number, printed as unsigned.
 */
#include "pushjob/error_texts.h"

#include "platform/files/error_text.h"

namespace pushjob {

std::string system_error_text(int code) {
  if (auto text = platform::files::system_error_text(code)) return *text;
  return "Unknown Win32 error: " + std::to_string(static_cast<unsigned>(code));
}

}  // namespace pushjob
