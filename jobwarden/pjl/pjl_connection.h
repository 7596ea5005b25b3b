#pragma once
// The connection of a direct TCP session: port 9100 unless the destination names another,
// the printer's bytes cut into PJL messages for the goals, a time-out that measures the
// longest silence between two socket events, and an end for a printer that hangs up early.

#include <cstdint>

#include "jobwarden/connection/goal_connection.h"

namespace jobwarden {

class CPjlConnection final : public CGoalConnection {
 public:
  static constexpr std::uint32_t kDefaultPort = 9100;
  static constexpr std::size_t kReadPiece = 1024;

  using CGoalConnection::CGoalConnection;

  GoalResult RunReceiveStep() override;
  // The whole document has gone to the socket.
  void MarkDataSent() { data_sent_ = true; }

 protected:
  void on_connect(int error) override;
  void on_send(int error) override;
  void on_receive(int error) override;
  void on_close(int error) override;

 private:
  GoalResult HandleMessages();
  void RearmTimer();

  bool data_sent_ = false;
};

}  // namespace jobwarden
