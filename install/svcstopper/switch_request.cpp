/*
 * Walks the options from index 1, so the program path never counts, and maps the first recognised
 * name to a request.
 */
#include "install/svcstopper/switch_request.h"

#include "program_frame/option_scan.h"

namespace svcstopper {

SwitchRequest scan_switches(std::span<const std::string> args) {
  // Each search starts one past the option just handled; the loop ends when no option is left.
  for (auto i = program_frame::find_next_option(args, 1); i; i = program_frame::find_next_option(args, *i + 1)) {
    std::string_view name = *program_frame::option_name(args[*i]);
    if (program_frame::option_is(name, "UnregServer")) return SwitchRequest::Unregister;
    if (program_frame::option_is(name, "RegServer")) return SwitchRequest::Register;
    if (program_frame::option_is(name, "Stop")) return SwitchRequest::Stop;
    if (program_frame::option_is(name, "Start")) return SwitchRequest::Start;
  }
  return SwitchRequest::None;
}

}  // namespace svcstopper
