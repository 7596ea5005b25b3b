#pragma once
// The connection of an LPD session: remote port 515 unless the destination names another, a
// reserved source port when the destination asks for one, a time-out that measures the
// longest silence of the server (no socket event, no byte taken), and a check of every answer
// the server gives.

#include <cstdint>

#include "jobwarden/connection/goal_connection.h"

namespace jobwarden {

class CLpdConnection final : public CGoalConnection {
 public:
  static constexpr std::uint32_t kDefaultPort = 515;
  static constexpr std::uint32_t kReservedBase = 721;
  static constexpr std::uint32_t kReservedCeil = 731;  // RFC 1179 allows 721 to 731

  CLpdConnection(platform::eventloop::EventLoop& loop, ConnectionOwner& owner);

  // false: send from a reserved source port within the local range.
  void set_relaxed(bool relaxed) { relaxed_ = relaxed; }
  bool relaxed() const { return relaxed_; }
  // The reserved range; a range outside 1..1023 (or upside down) means 721..731.
  void set_local_range(std::uint32_t base, std::uint32_t ceil) {
    local_base_ = base;
    local_ceil_ = ceil;
  }

  int StartConnect() override;
  int Read(char* buffer, std::size_t capacity) override;

  // The source port after `last` within base..ceil, wrapping to base (a process-wide counter
  // keeps `last`).
  static std::uint32_t NextReservedPort(std::uint32_t last, std::uint32_t base, std::uint32_t ceil);

 protected:
  // Every answer of the server counts as progress.
  void on_receive(int error) override;

 private:
  bool relaxed_ = true;
  std::uint32_t local_base_ = kReservedBase;
  std::uint32_t local_ceil_ = kReservedCeil;
};

}  // namespace jobwarden
