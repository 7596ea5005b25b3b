#pragma once
// The folder of a program path: the text before its last "/", else empty. Paths of any length
// are kept whole.

#include <string>
#include <string_view>

namespace deskpane {

std::string exe_folder(std::string_view path);

}  // namespace deskpane
