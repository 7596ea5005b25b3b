#pragma once
// The CUPS backend that hosts our port monitor: its URI scheme, which is also the file name of
// its program in the installation folder.

#include <string_view>

#include "portcatcher/portcatcher.h"

namespace portwright {

inline constexpr std::string_view kBackendScheme = PORTCATCHER_BACKEND_SCHEME;

}  // namespace portwright
