#pragma once
// Who the one class of an in-process server library is, for the library and for its callers,
// as the library names it: its library's name, its class name and CLSID, its one interface,
// and its type library. Registration writes the class as "<class> Class" with the ProgIDs
// "<library>.<class>.1" and "<library>.<class>", and the type library as "<library> 1.0 Type
// Library". The GUIDs are written in their braced text form.

#include <string_view>

#include "platform/com/class_registration.h"

namespace program_frame {

struct LibraryClass {
  std::string_view library;  // "Portwright"
  std::string_view name;     // "MonSetup"
  std::string_view clsid;
  std::string_view interface_name;  // "IMonSetup"
  std::string_view iid;
  std::string_view libid;
};

// Without the library's path, which registration fills in.
platform::com::ClassEntry class_entry(const LibraryClass& served);
platform::com::TypeLibraryEntry type_library_entry(const LibraryClass& served);

}  // namespace program_frame
