#pragma once
// The connection of an LPD session: remote port 515 unless the destination names another, a
// reserved source port when the destination asks for one, a time-out that measures the
// longest silence of the server (no socket event, no byte taken), and a check of every answer
// the server gives.
//
// Until the server has taken the job, any end of the connection but the conversation's own
// resets it, the end of the process included: the kernel must never finish sending a file that
// the session did not, or the server would print a job that the next start sends again. A
// reset makes the server drop the job it was receiving.

#include <cstdint>

#include "jobwarden/connection/goal_connection.h"
#include "jobwarden/lpd/reserved_port_turn.h"

namespace jobwarden {

class CLpdConnection final : public CGoalConnection {
 public:
  static constexpr std::uint32_t kDefaultPort = 515;
  static constexpr std::uint32_t kReservedBase = ReservedPortTurn::kDefaultBase;
  static constexpr std::uint32_t kReservedCeil = ReservedPortTurn::kDefaultCeil;

  // `ports`: the turn of reserved source ports this connection takes its port from (it outlives
  // the connection).
  CLpdConnection(platform::eventloop::EventLoop& loop, ConnectionOwner& owner, ReservedPortTurn& ports);

  // false: send from a reserved source port within the local range.
  void set_relaxed(bool relaxed) { relaxed_ = relaxed; }
  [[nodiscard]] bool relaxed() const { return relaxed_; }
  // The reserved range; a range outside 1..1023 (or upside down) means 721..731.
  void set_local_range(std::uint32_t base, std::uint32_t ceil) {
    local_base_ = base;
    local_ceil_ = ceil;
  }

  int CreateSocket() override;
  int StartConnect() override;
  void OnStatus(int code) override;
  int Read(char* buffer, std::size_t capacity) override;

 protected:
  // Every answer of the server counts as progress.
  void on_receive(int error) override;
  // A server that hangs up while the conversation waits for it has dropped the job: the
  // attempt ends at once, as after a reset, rather than when the silence runs out.
  void on_peer_closed(int error) override;

 private:
  ReservedPortTurn& ports_;
  bool relaxed_ = true;
  std::uint32_t local_base_ = kReservedBase;
  std::uint32_t local_ceil_ = kReservedCeil;
};

}  // namespace jobwarden
