#pragma once
// Texts of errors for the user's messages.

#include <string>

#include "platform/registry/registry.h"

namespace pushjob {

// The system's text for an error number, or "Unknown Win32 error: N" when it has none.
std::string system_error_text(int code);

// The text of a registry failure; a damaged or unreadable hive file is named.
std::string registry_error_text(platform::registry::Status status);

}  // namespace pushjob
