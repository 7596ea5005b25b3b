#pragma once
// The printer drivers the installation knows, as the CUPS models that stand for them. A
// driver is "installed" when CUPS offers its model; its files are CUPS's own and are never
// touched.

#include <optional>
#include <string>
#include <string_view>

namespace devlister {

inline constexpr std::string_view kGenericPostScriptDriver = "AdobePSGenericPostScriptPrinter";

// The model of a known driver (the name compared whole, ignoring case), else nothing.
[[nodiscard]] std::optional<std::string> model_of_driver(std::string_view driver);

}  // namespace devlister
