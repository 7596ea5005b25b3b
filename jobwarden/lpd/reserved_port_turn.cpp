/*
 * Hands out source ports in turn within a range, keeping the last one taken between calls.
 */
#include "jobwarden/lpd/reserved_port_turn.h"

namespace jobwarden {

namespace {
constexpr std::uint32_t kHighestReservedPort = 1023;
}  // namespace

std::uint32_t ReservedPortTurn::next_after(std::uint32_t last, std::uint32_t base, std::uint32_t ceil) {
  if (base < 1 || ceil > kHighestReservedPort || base > ceil) {
    base = kDefaultBase;
    ceil = kDefaultCeil;
  }
  // With 721..731: last 0 gives 721, 730 gives 731, and 731 wraps to 721.
  return (last < base || last >= ceil) ? base : last + 1;
}

std::uint32_t ReservedPortTurn::take(std::uint32_t base, std::uint32_t ceil) {
  last_ = next_after(last_, base, ceil);
  return last_;
}

}  // namespace jobwarden
