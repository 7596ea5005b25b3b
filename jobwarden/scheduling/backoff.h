#pragma once
// The delays after failures. Both tables grow from one base of 120 seconds: base / 60,
// base / 12 and the base.

#include <cstdint>
#include <optional>

namespace jobwarden {

inline constexpr std::int64_t kBackoffBase = 120;

// A binding's next try after its n-th retry (n counted before the step): none for the first
// (due at once), then 2 seconds nine times, 10 seconds ten times, then 120 seconds.
[[nodiscard]] std::optional<std::int64_t> binding_retry_delay(std::int32_t retries_before);

struct HostBackoffStep {
  std::optional<std::int64_t> suspend_for;  // seconds from now
  bool give_up = false;                     // abort the transfer in progress
};

// A host's suspension after a counted failure (n counted before the step): none for the first,
// 2 seconds for the next ten, 10 seconds for ten more, 120 seconds for ten more; after that
// the host gives its transfer up.
HostBackoffStep host_backoff(std::int32_t failures_before);

}  // namespace jobwarden
