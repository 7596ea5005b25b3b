#pragma once
// The system's text for an error number (an errno value, as std::error_code carries it for
// the generic and system categories), e.g. "Permission denied".

#include <optional>
#include <string>

namespace platform::files {

// Nothing when the system has no text for that number.
[[nodiscard]] std::optional<std::string> system_error_text(int code);

}  // namespace platform::files
