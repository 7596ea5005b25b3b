#include "jobwarden/lpd/lpd_job_number.h"

#include "platform/registry/registry.h"

namespace jobwarden {

namespace reg = platform::registry;

namespace {
constexpr std::string_view kProductKey = "Software\\Corvane\\Pellanor";
constexpr std::string_view kJobNumberValue = "LPDJobNum";
constexpr std::uint32_t kFirst = 1001;
constexpr std::uint32_t kLast = 1999;
}  // namespace

std::uint32_t NextLpdJobValue(std::optional<std::uint32_t> stored) {
  const std::uint64_t next = std::uint64_t{stored.value_or(kFirst - 1)} + 1;
  if (next > kLast) return kFirst;
  // A stored value below the range keeps its last digits, as three digits.
  if (next < kFirst) return next % 1000 == 0 ? kFirst : static_cast<std::uint32_t>(1000 + next % 1000);
  return static_cast<std::uint32_t>(next);
}

std::string LpdJobNumberText(std::uint32_t value) { return std::to_string(value).substr(1); }

std::optional<std::string> TakeLpdJobNumber() {
  reg::RegKey key;
  if (reg::create_key(reg::RootKey::CurrentUser, kProductKey, key) != reg::Status::Ok) return std::nullopt;
  std::uint32_t stored = 0;
  std::optional<std::uint32_t> last;
  if (key.get_dword(kJobNumberValue, stored) == reg::Status::Ok) last = stored;
  const std::uint32_t next = NextLpdJobValue(last);
  if (key.set_dword(kJobNumberValue, next) != reg::Status::Ok) return std::nullopt;
  return LpdJobNumberText(next);
}

}  // namespace jobwarden
