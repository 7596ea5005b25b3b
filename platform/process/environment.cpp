/*
 * Wraps the process's own environment through setenv, getenv and environ, and also edits a
 * separate list of "NAME=value" entries meant for a child. set_environment_variable changes the
 * live environment. environment_entries copies it out, so that set_environment_entry can adjust
 * the copy without touching the process itself.
 */
#include "platform/process/environment.h"

#include <cerrno>
#include <cstdlib>

#include <stdlib.h>

extern char** environ;

namespace platform::process {

std::error_code set_environment_variable(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
      value.find('\0') != std::string_view::npos)
    return std::make_error_code(std::errc::invalid_argument);
  // Passing 1 as the overwrite flag makes setenv replace an existing value. The std::string copies
  // supply the terminating NUL that a string_view need not have.
  if (::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0)
    return std::error_code(errno, std::generic_category());
  return {};
}

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

void set_environment_entry(std::vector<std::string>& entries, std::string_view name, std::string_view value) {
  std::string entry = std::string(name) + "=" + std::string(value);
  for (std::string& existing : entries) {
    // Requires '=' directly after the name, so for JOB the entries "JOBS=3" and "JO=2" never
    // match. The size check keeps existing[name.size()] in range.
    if (existing.size() > name.size() && existing.compare(0, name.size(), name) == 0 && existing[name.size()] == '=') {
      existing = std::move(entry);
      return;
    }
  }
  entries.push_back(std::move(entry));
}

}  // namespace platform::process
