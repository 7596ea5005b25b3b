/*
 * Builds the registry entries of a library's single class from its identity: the class entry, and
 * a type library entry that lists that class's one interface. Each GUID text is parsed and
 * dereferenced, so each must parse.
 */
#include "program_frame/library_class.h"

#include <string>

namespace program_frame {

using platform::com::Guid;

platform::com::ClassEntry class_entry(const LibraryClass& served) {
  const std::string prog_id = std::string(served.library) + "." + std::string(served.name);
  platform::com::ClassEntry entry;
  entry.clsid = *Guid::parse(served.clsid);
  entry.description = std::string(served.name) + " Class";
  // For library "Portwright" and class "MonSetup", this gives "Portwright.MonSetup.1", and the
  // version-independent ProgID is "Portwright.MonSetup".
  entry.prog_id = prog_id + ".1";
  entry.version_independent_prog_id = prog_id;
  entry.threading_model = "both";
  return entry;
}

platform::com::TypeLibraryEntry type_library_entry(const LibraryClass& served) {
  platform::com::TypeLibraryEntry library;
  library.libid = *Guid::parse(served.libid);
  library.description = std::string(served.library) + " 1.0 Type Library";
  library.interfaces = {{*Guid::parse(served.iid), std::string(served.interface_name)}};
  return library;
}

}  // namespace program_frame
