#include "install/hookport/hookport_options.h"

#include "notify/frame/option_scan.h"

namespace hookport {

Mode mode_of(std::span<const std::string> args) {
  Mode mode = Mode::None;
  for (auto at = notify::find_next_option(args, 1); at; at = notify::find_next_option(args, *at + 1)) {
    const std::string_view name = *notify::option_name(args[*at]);
    if (notify::option_is(name, "AP")) mode = Mode::Install;
    if (notify::option_is(name, "DP")) mode = Mode::Remove;
  }
  return mode;
}

}  // namespace hookport
