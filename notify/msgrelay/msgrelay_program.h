#pragma once
// Who Msgrelay is in the registry: the program that serves MsgBoxer.

#include "program_frame/server_program.h"

namespace msgrelay {

inline constexpr program_frame::ServerProgram kProgram{"Msgrelay", "{FF8FA341-A478-11D2-B418-00A0C9E3CFC3}",
                                                       "MSGRELAYLib", "{FF8FA340-A478-11D2-B418-00A0C9E3CFC3}"};

}  // namespace msgrelay
