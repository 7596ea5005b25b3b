#pragma once
// The name this machine goes by on the network, as the system knows it. Nothing when the
// system has none.

#include <optional>
#include <string>

namespace platform::identity {

[[nodiscard]] std::optional<std::string> machine_name();

}  // namespace platform::identity
