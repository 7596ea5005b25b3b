// libportwright.so serves MonSetup; its entry points are the frame's (program_frame/library_entry.h).

#include <memory>

#include "install/portwright/mon_setup.h"
#include "program_frame/library_entry.h"

program_frame::ServedLibraryClass program_frame::served_class() {
  return {portwright::kMonSetup, [] { return std::make_unique<portwright::MonSetup>(); }};
}
