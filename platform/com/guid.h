#pragma once
// Globally unique identifiers of classes, interfaces, applications and type libraries, written
// in the registry as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  bool operator==(const Guid&) const = default;

  // Parses the braced text form (letter case ignored); nothing for any other text.
  [[nodiscard]] static std::optional<Guid> parse(std::string_view text);
  // The braced, upper-case text form.
  std::string text() const;
};

}  // namespace platform::com
