#pragma once
// How the installation tools match monitors, ports and printers by name: the whole name,
// ignoring the case of ASCII letters; never a prefix ("pella" is not "Pella2"), and an empty
// name matches nothing.

#include <string_view>

namespace portwright {

[[nodiscard]] bool names_match(std::string_view wanted, std::string_view entry);

}  // namespace portwright
