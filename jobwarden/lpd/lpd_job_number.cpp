#include "jobwarden/lpd/lpd_job_number.h"

#include "platform/registry/registry.h"

namespace jobwarden {

namespace reg = platform::registry;

namespace {
constexpr std::string_view kProductKey = "Software\\Corvane\\Pellanor";
constexpr std::string_view kJobNumberValue = "LPDJobNum";
constexpr std::uint32_t kFirst = 1001;
constexpr std::uint32_t kLast = 1999;
constexpr std::uint32_t kBlock = 16;
}  // namespace

std::uint32_t NextLpdJobValue(std::optional<std::uint32_t> stored) {
  const std::uint64_t next = std::uint64_t{stored.value_or(kFirst - 1)} + 1;
  if (next > kLast) return kFirst;
  // A stored value below the range keeps its last digits, as three digits.
  if (next < kFirst) return next % 1000 == 0 ? kFirst : static_cast<std::uint32_t>(1000 + next % 1000);
  return static_cast<std::uint32_t>(next);
}

std::string LpdJobNumberText(std::uint32_t value) { return std::to_string(value).substr(1); }

// The registry is written once per block of numbers, not once per job: each write is durable
// and would hold up the loop. LPDJobNum holds the last number of the block taken, so a restart
// goes on after it and never gives a recent number again.
std::optional<std::string> TakeLpdJobNumber() {
  static std::optional<std::uint32_t> last;   // the last number given by this process
  static std::uint32_t left_in_block = 0;
  if (left_in_block == 0) {
    reg::RegKey key;
    if (reg::create_key(reg::RootKey::CurrentUser, kProductKey, key) != reg::Status::Ok) return std::nullopt;
    std::uint32_t stored = 0;
    std::optional<std::uint32_t> start;
    if (key.get_dword(kJobNumberValue, stored) == reg::Status::Ok) start = stored;
    std::uint32_t end = NextLpdJobValue(start);
    for (std::uint32_t i = 1; i < kBlock; ++i) end = NextLpdJobValue(end);
    if (key.set_dword(kJobNumberValue, end) != reg::Status::Ok) return std::nullopt;
    last = start;
    left_in_block = kBlock;
  }
  last = NextLpdJobValue(last);
  --left_in_block;
  return LpdJobNumberText(*last);
}

}  // namespace jobwarden
