#include "install/svcstopper/switch_request.h"

#include "notify/frame/option_scan.h"

namespace svcstopper {

SwitchRequest scan_switches(std::span<const std::string> args) {
  for (auto i = notify::find_next_option(args, 1); i; i = notify::find_next_option(args, *i + 1)) {
    std::string_view name = *notify::option_name(args[*i]);
    if (notify::option_is(name, "UnregServer")) return SwitchRequest::Unregister;
    if (notify::option_is(name, "RegServer")) return SwitchRequest::Register;
    if (notify::option_is(name, "Stop")) return SwitchRequest::Stop;
    if (notify::option_is(name, "Start")) return SwitchRequest::Start;
  }
  return SwitchRequest::None;
}

}  // namespace svcstopper
