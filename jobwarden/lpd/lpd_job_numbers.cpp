#include "jobwarden/lpd/lpd_job_numbers.h"

#include <random>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace jobwarden {

namespace reg = platform::registry;

namespace {
constexpr std::string_view kJobNumberValue = "LPDJobNum";
constexpr std::uint32_t kFirst = 1001;
constexpr std::uint32_t kLast = 1999;
constexpr std::uint32_t kLeastJump = 100;
constexpr std::uint32_t kMostJump = 300;
}  // namespace

std::uint32_t next_lpd_job_value(std::optional<std::uint32_t> stored) {
  const std::uint64_t next = std::uint64_t{stored.value_or(kFirst - 1)} + 1;
  if (next > kLast) return kFirst;
  // A stored value below the range keeps its last digits, as three digits.
  if (next < kFirst) return next % 1000 == 0 ? kFirst : static_cast<std::uint32_t>(1000 + next % 1000);
  return static_cast<std::uint32_t>(next);
}

std::uint32_t previous_lpd_job_value(std::uint32_t value) {
  return value <= kFirst || value > kLast ? kLast : value - 1;
}

std::string lpd_job_number_text(std::uint32_t value) { return std::to_string(value).substr(1); }

// The registry is written once per call, whatever the count: each write is durable and would
// hold up the store. LPDJobNum holds the last number taken, so a restart goes on after it and
// never gives a recent number again.
std::vector<std::string> LpdJobNumbers::take(std::size_t count, bool jump) {
  std::vector<std::string> numbers;
  if (count == 0) return numbers;
  reg::RegKey key;
  if (reg::create_key(reg::RootKey::CurrentUser, spoolcore::store_keys::kProduct, key) != reg::Status::Ok)
    return numbers;
  std::uint32_t stored = 0;
  std::optional<std::uint32_t> last;
  if (key.get_dword(kJobNumberValue, stored) == reg::Status::Ok) last = stored;
  if (jump) {
    // Forward by a random step of 100 to 300: away from the numbers that collided, and the few
    // tries of one job (each a jump and at most kMostAhead numbers taken ahead) never come round
    // to a name the server refused already.
    std::random_device random;
    const std::uint32_t step = std::uniform_int_distribution<std::uint32_t>(kLeastJump, kMostJump)(random);
    const std::uint32_t from = last.value_or(kFirst - 1);
    const std::uint32_t place = from < kFirst || from > kLast ? 0 : from - kFirst;
    last = kFirst + (place + step) % (kLast - kFirst + 1);
  }
  std::vector<std::uint32_t> values;
  for (std::size_t i = 0; i < count; ++i) {
    last = next_lpd_job_value(last);
    values.push_back(*last);
  }
  if (key.set_dword(kJobNumberValue, *last) != reg::Status::Ok) return numbers;
  stored_ = *last;
  for (std::uint32_t value : values) numbers.push_back(lpd_job_number_text(value));
  return numbers;
}

void LpdJobNumbers::give_back(std::size_t unused) {
  if (!stored_ || unused == 0) return;
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::CurrentUser, spoolcore::store_keys::kProduct, reg::Access::All, key) !=
      reg::Status::Ok)
    return;
  // Another process that took numbers since keeps them.
  std::uint32_t stored = 0;
  if (key.get_dword(kJobNumberValue, stored) != reg::Status::Ok || stored != *stored_) return;
  std::uint32_t last_given = *stored_;
  for (std::size_t i = 0; i < unused && i < kLast - kFirst; ++i) last_given = previous_lpd_job_value(last_given);
  if (key.set_dword(kJobNumberValue, last_given) == reg::Status::Ok) stored_ = last_given;
}

}  // namespace jobwarden
