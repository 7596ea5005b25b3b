#pragma once
// Registered messages: a name (case-insensitive) gives the same identifier, from 0xC000 to
// 0xFFFF, in every process of the machine and after every restart. 0 means failure.
//
// The identifier is computed from the name (a hash of the ASCII case-folded name folded into
// the 0x4000 identifiers of the range), so there is no shared table that could be lost or
// corrupted. The system's own names ("QSA_TM_MESSAGE", "QSA_UI_MESSAGE", "QSA_SLP_UI_MESSAGE",
// "QSA_DO_SETUP_WIZ_MESSAGE", "QSA_DO_VP_WIZ_MESSAGE") have distinct identifiers; two other
// names may share one, as with any hash.

#include <cstdint>
#include <string_view>

namespace platform::ipc {

// 0 for the empty name.
std::uint32_t register_message(std::string_view name);

}  // namespace platform::ipc
