#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "deskpane/app/program.h"

namespace {

// Qt ends a program without a display with an abort and advice to reinstall it: a desktop
// program started outside a desktop session says so in one line instead. A platform named by
// QT_QPA_PLATFORM other than the desktop's own (offscreen, vnc, ...) needs no display.
bool has_display() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (set("QT_QPA_PLATFORM")) {
    const std::string_view platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform.starts_with("xcb") && !platform.starts_with("wayland")) return true;
  }
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (!has_display()) {
    std::fprintf(stderr,
                 "deskpane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a desktop session\n");
    return 1;
  }
  return deskpane::run_deskpane(argc, argv);
}
