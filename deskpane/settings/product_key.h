#pragma once
// The program's own values under the product key of the current user: CmdLine (a second
// start's arguments), FirstRun and HostName. Opened directly, not through the library.

#include <optional>
#include <string>
#include <string_view>

namespace deskpane {

// True when the key or FirstRun is missing or not a number, else FirstRun read as a flag.
[[nodiscard]] bool is_first_run();
void clear_first_run();

// Written by a second start; false when the key could not be opened.
[[nodiscard]] bool write_cmd_line(std::string_view text);
// Nothing when the key or the value is missing.
[[nodiscard]] std::optional<std::string> read_cmd_line();

// The local host's name, for the library to record as a job's submitting host.
void store_host_name(std::string_view name);

}  // namespace deskpane
