/*
 * Turns a count of earlier failures into a step by range checks; the host table's bands run one
 * count longer than the binding's, and past 30 it sets no suspension but gives up.
 */
#include "jobwarden/scheduling/backoff.h"

namespace jobwarden {

std::optional<std::int64_t> binding_retry_delay(std::int32_t n) {
  if (n <= 0) return std::nullopt;
  if (n <= 9) return kBackoffBase / 60;
  if (n <= 19) return kBackoffBase / 12;
  return kBackoffBase;
}

HostBackoffStep host_backoff(std::int32_t n) {
  if (n <= 0) return {};
  if (n <= 10) return {kBackoffBase / 60, false};
  if (n <= 20) return {kBackoffBase / 12, false};
  if (n <= 30) return {kBackoffBase, false};
  return {std::nullopt, true};
}

}  // namespace jobwarden
