#pragma once
// The CUPS backend that hosts our port monitor: its URI scheme, which is also the file name of
// its program in the installation folder.

#include <string_view>

namespace portwright {

inline constexpr std::string_view kBackendScheme = "pellanor";

}  // namespace portwright
