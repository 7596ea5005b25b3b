#pragma once
// Who Noticeshow is in the registry.

#include "program_frame/server_program.h"

namespace noticeshow {

inline constexpr program_frame::ServerProgram kProgram{"Noticeshow", "{1CCC8DA6-A4B1-11D2-B418-00A0C9E3CFC3}",
                                                       "NOTICESHOWLib", "{1CCC8DA5-A4B1-11D2-B418-00A0C9E3CFC3}"};

}  // namespace noticeshow
