/*
 * Reads hookport's mode from the options after the program path, in order. Each AP sets Install
 * and each DP sets Remove, so the last one wins, and other options leave the mode as it is.
 */
#include "install/hookport/hookport_options.h"

#include "program_frame/option_scan.h"

namespace hookport {

Mode mode_of(std::span<const std::string> args) {
  Mode mode = Mode::None;
  for (auto at = program_frame::find_next_option(args, 1); at; at = program_frame::find_next_option(args, *at + 1)) {
    const std::string_view name = *program_frame::option_name(args[*at]);
    if (program_frame::option_is(name, "AP")) mode = Mode::Install;
    if (program_frame::option_is(name, "DP")) mode = Mode::Remove;
  }
  return mode;
}

}  // namespace hookport
