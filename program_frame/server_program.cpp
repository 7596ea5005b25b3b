/*
 * Builds a server program's AppID entry and its type library entry, without file or interfaces,
 * from the program's identity. Each GUID text is parsed and dereferenced, so each must parse.
 */
#include "program_frame/server_program.h"

#include <string>

namespace program_frame {

using platform::com::Guid;

platform::com::AppIdEntry app_id_entry(const ServerProgram& program) {
  const std::string name(program.name);
  return {*Guid::parse(program.app_id), name, name + ".EXE"};
}

platform::com::TypeLibraryEntry type_library_entry(const ServerProgram& program) {
  return {*Guid::parse(program.libid), "1.0", std::string(program.name) + " 1.0 Type Library", {}, {}};
}

}  // namespace program_frame
