#pragma once
// Texts of errors for the user's messages.

#include <string>

namespace pushjob {

// The system's text for an error number, or "Unknown Win32 error: N" when it has none.
std::string system_error_text(int code);

}  // namespace pushjob
