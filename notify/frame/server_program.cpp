/*
 * Builds the six ServerProgram records. Each is a function-local static made on its first call and
 * returned by reference, so every caller shares one instance that lives to the end of the program,
 * and C++ makes its first initialization thread-safe. make derives each record's type library
 * description from its name and parses both GUID texts.
 */
#include "notify/frame/server_program.h"

namespace notify {
namespace {

using platform::com::Guid;

// Parameters in field order: name, AppID text, type library, LIBID text.
ServerProgram make(std::string name, std::string_view app_id, std::string library, std::string_view libid) {
  // name is copied rather than moved because it is used again for the description;
  // make("Msgrelay", ...) gives "Msgrelay 1.0 Type Library". Both optionals are dereferenced
  // unchecked, so every literal must parse.
  return ServerProgram{name, *Guid::parse(app_id), std::move(library), name + " 1.0 Type Library", *Guid::parse(libid)};
}

}  // namespace

const ServerProgram& msgrelay_program() {
  static const ServerProgram program = make("Msgrelay", "{FF8FA341-A478-11D2-B418-00A0C9E3CFC3}", "MSGRELAYLib",
                                            "{FF8FA340-A478-11D2-B418-00A0C9E3CFC3}");
  return program;
}

const ServerProgram& noticeshow_program() {
  static const ServerProgram program = make("Noticeshow", "{1CCC8DA6-A4B1-11D2-B418-00A0C9E3CFC3}",
                                            "NOTICESHOWLib", "{1CCC8DA5-A4B1-11D2-B418-00A0C9E3CFC3}");
  return program;
}

const ServerProgram& hookport_program() {
  static const ServerProgram program = make("Hookport", "{4281DA7C-6FF4-4498-886D-3EE8E29C6978}", "HOOKPORTLib",
                                            "{EB28CC62-CF03-42F9-9394-F0ACDA796691}");
  return program;
}

const ServerProgram& drvplacer_program() {
  static const ServerProgram program = make("Drvplacer", "{98C56002-3DC5-11D3-8405-00A0C9E3CFC3}", "DRVPLACERLib",
                                            "{98C56001-3DC5-11D3-8405-00A0C9E3CFC3}");
  return program;
}

const ServerProgram& purgetool_program() {
  static const ServerProgram program = make("Purgetool", "{A6716BA2-EB69-11D2-88FC-00A0C9E3CFC3}", "PURGETOOLLib",
                                            "{A6716BA1-EB69-11D2-88FC-00A0C9E3CFC3}");
  return program;
}

const ServerProgram& svcstopper_program() {
  static const ServerProgram program = make("Svcstopper", "{D31B84F1-E145-11D2-88CA-00A0C9E3CFC3}", "SVCSTOPPERLib",
                                            "{D31B84F0-E145-11D2-88CA-00A0C9E3CFC3}");
  return program;
}

}  // namespace notify
