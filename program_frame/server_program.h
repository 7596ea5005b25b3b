#pragma once
// Who a server program is in the registry, as each program names itself: its name (also the
// AppID key's default value, and with ".EXE" its image name), its AppID and its type library
// ("<name> 1.0 Type Library"). The GUIDs are written in their braced text form.

#include <string_view>

#include "platform/com/class_registration.h"

namespace program_frame {

struct ServerProgram {
  std::string_view name;          // "Msgrelay"
  std::string_view app_id;        // "{FF8FA341-A478-11D2-B418-00A0C9E3CFC3}"
  std::string_view type_library;  // "MSGRELAYLib"
  std::string_view libid;
};

platform::com::AppIdEntry app_id_entry(const ServerProgram& program);
// Without its file and interfaces: the frame adds those of the classes it serves.
platform::com::TypeLibraryEntry type_library_entry(const ServerProgram& program);

}  // namespace program_frame
