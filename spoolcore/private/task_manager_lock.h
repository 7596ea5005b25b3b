#pragma once
// The single-instance lock of the task manager. Its holder in a user's runtime folder is the
// one task manager of that user and state root: the library talks to that process only.

#include <string_view>

namespace spoolcore {

inline constexpr std::string_view kTaskManagerInstanceLock = "Pellanor LPD Socket App";

}  // namespace spoolcore
