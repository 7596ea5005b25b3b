#pragma once
// Who each of the six server programs is in the registry: its name (also the AppID key's
// default value), its AppID and its type library.

#include <string>

#include "platform/com/guid.h"

namespace notify {

struct ServerProgram {
  std::string name;                 // "Msgrelay"
  platform::com::Guid app_id;
  std::string type_library;         // "MSGRELAYLib"
  std::string type_library_description;  // "Msgrelay 1.0 Type Library"
  platform::com::Guid libid;
};

const ServerProgram& msgrelay_program();
const ServerProgram& noticeshow_program();
const ServerProgram& hookport_program();
const ServerProgram& drvplacer_program();
const ServerProgram& purgetool_program();
const ServerProgram& svcstopper_program();

}  // namespace notify
