#pragma once
// LPD job numbers: the last one used is kept as LPDJobNum (1001 to 1999) under the product
// key of the user's hive; each LPD session takes the next, and the job number is its last
// three digits, 001 to 999.

#include <cstdint>
#include <optional>
#include <string>

namespace jobwarden {

// The value that follows the stored one (nothing stored: 1000). Always 1001 to 1999, so the
// job number always has three digits.
std::uint32_t NextLpdJobValue(std::optional<std::uint32_t> stored);
// "042" for 1042.
std::string LpdJobNumberText(std::uint32_t value);

// Takes the next job number from the registry; nothing when the product key cannot be opened
// or written.
std::optional<std::string> TakeLpdJobNumber();

}  // namespace jobwarden
