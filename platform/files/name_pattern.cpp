#include "platform/files/name_pattern.h"

#include <string>

#include <fnmatch.h>

namespace platform::files {

bool matches_name_pattern(std::string_view pattern, std::string_view name) {
  // Both texts must end with a NUL for the matcher; a text holding a NUL matches nothing.
  if (pattern.find('\0') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  const std::string pattern_text(pattern);
  const std::string name_text(name);
  return ::fnmatch(pattern_text.c_str(), name_text.c_str(), FNM_PERIOD) == 0;
}

}  // namespace platform::files
