#pragma once
// The reserved source ports a task manager's LPD connections take in turn. One turn serves all
// its hosts: hosts that send to the same server must not take the same port at once, nor the
// port whose last connection may still be waiting out its close there.

#include <cstdint>

namespace jobwarden {

class ReservedPortTurn {
 public:
  static constexpr std::uint32_t kDefaultBase = 721;
  static constexpr std::uint32_t kDefaultCeil = 731;  // RFC 1179 allows 721 to 731

  // The port after the last one taken within base..ceil, wrapping to base; a range outside
  // 1..1023 (or upside down) means 721..731.
  std::uint32_t take(std::uint32_t base, std::uint32_t ceil);

  // The port after `last` within base..ceil, by the rule above.
  static std::uint32_t next_after(std::uint32_t last, std::uint32_t base, std::uint32_t ceil);

 private:
  std::uint32_t last_ = 0;  // 0: none taken yet
};

}  // namespace jobwarden
