/*
 * Finds options among command-line arguments. option_name decides whether one argument is an
 * option. find_next_option walks forward from an index but never looks at index 0. option_is
 * compares names whole and without regard to ASCII case. registration_switch chains these three to
 * return the first registration switch it meets.
 */
#include "program_frame/option_scan.h"

#include <algorithm>

namespace program_frame {

std::optional<std::string_view> option_name(std::string_view argument) {
  if (argument.empty() || (argument.front() != '-' && argument.front() != '/')) return std::nullopt;
  return argument.substr(1);
}

std::optional<std::size_t> find_next_option(std::span<const std::string> args, std::size_t from) {
  // A `from` of 0 is raised to 1. So the program path is never taken for an option, even when it
  // begins with '/'.
  for (std::size_t i = std::max<std::size_t>(from, 1); i < args.size(); ++i)
    if (option_name(args[i])) return i;
  return std::nullopt;
}

bool option_is(std::string_view name, std::string_view expected) {
  // Only ASCII 'A' to 'Z' are folded to lower case; every other byte is compared as it is.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return name.size() == expected.size() &&
         std::equal(name.begin(), name.end(), expected.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

RegistrationSwitch registration_switch(std::span<const std::string> args) {
  // Each search resumes after the last option found. Options that are neither switch, such as
  // "-Embedding", are passed over.
  for (auto i = find_next_option(args, 1); i; i = find_next_option(args, *i + 1)) {
    std::string_view name = *option_name(args[*i]);
    if (option_is(name, "UnregServer")) return RegistrationSwitch::Unregister;
    if (option_is(name, "RegServer")) return RegistrationSwitch::Register;
  }
  return RegistrationSwitch::None;
}

}  // namespace program_frame
