// libdevlister.so serves cPrntrUtils; its entry points are the frame's (program_frame/library_entry.h).

#include <memory>

#include "install/devlister/prntr_utils_object.h"
#include "program_frame/library_entry.h"

program_frame::ServedLibraryClass program_frame::served_class() {
  return {devlister::kPrntrUtils, [] { return std::make_unique<devlister::PrntrUtilsObject>(); }};
}
