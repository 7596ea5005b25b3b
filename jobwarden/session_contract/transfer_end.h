#pragma once
// How a transfer ended: the message that says why (0 when the binding was delivered) and what
// follows for the binding. A session ends with Done, Retry or Fail; the scheduler, which knows
// whether somebody asked the host to stop, makes a Retry or Fail of an abort or cancel that
// went as asked Stopped (or GaveUp, when the host itself gave up after too many failures).

#include <cstdint>

namespace jobwarden {

struct TransferEnd {
  enum class Next : std::uint8_t {
    Done,     // delivered
    Retry,    // failed this time; the job is sent again (here or elsewhere)
    Fail,     // failed for good: the binding is not sent again
    Stopped,  // ended early because an abort or cancel asked for it
    GaveUp,   // ended early because the host failed too often: the job has failed
  };

  std::uint16_t message = 0;
  Next next = Next::Done;

  static constexpr TransferEnd done() { return {0, Next::Done}; }
  // A failure; the low 16 bits of the code are the message.
  static constexpr TransferEnd retry(std::uint32_t code) { return {low(code), Next::Retry}; }
  static constexpr TransferEnd fail(std::uint32_t code) { return {low(code), Next::Fail}; }

  [[nodiscard]] bool delivered() const { return next == Next::Done; }
  // The transfer failed (for now or for good), as opposed to delivered or stopped as asked.
  [[nodiscard]] bool failed() const { return next == Next::Retry || next == Next::Fail; }
  bool operator==(const TransferEnd&) const = default;

  // The thread message's form: the message in the low 16 bits, what follows above it.
  std::uint32_t packed() const { return static_cast<std::uint32_t>(next) << 16 | message; }
  static TransferEnd unpacked(std::uint32_t packed) {
    const auto next = static_cast<Next>((packed >> 16) & 0xFFu);
    if (next > Next::GaveUp) return retry(packed);
    return {low(packed), next};
  }

 private:
  static constexpr std::uint16_t low(std::uint32_t code) { return static_cast<std::uint16_t>(code & 0xFFFFu); }
};

}  // namespace jobwarden
