#pragma once
// The command-line options of the server programs. An option is a whole argument after the
// program path that begins with '-' or '/'; its name is the rest of that argument. The program
// path itself is never scanned (every folder of a path would read as an option), and a name
// matches only when the whole argument matches, so nothing inside another argument, such as a
// message text, is ever taken for a switch.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace program_frame {

// The name of the option in `argument` (without its '-' or '/'), or nothing when the argument
// is no option.
[[nodiscard]] std::optional<std::string_view> option_name(std::string_view argument);

// The index of the next argument, from `from` on (never 0, the program path), that is an
// option; nothing when none is left.
[[nodiscard]] std::optional<std::size_t> find_next_option(std::span<const std::string> args, std::size_t from);

// Whole, case-insensitive comparison of an option name with a switch ("RegServer").
[[nodiscard]] bool option_is(std::string_view name, std::string_view expected);

enum class RegistrationSwitch { None, Register, Unregister };

// The first of "RegServer" and "UnregServer" that the scan meets.
RegistrationSwitch registration_switch(std::span<const std::string> args);

}  // namespace program_frame
