#pragma once
// A connection that runs a session's goal: whenever the socket can be written or read, the
// goal gets a send or a receive step, and each direction may run the other while it is idle.
// The goal's end, its failure or a socket failure completes the session.

#include <memory>
#include <string>

#include "jobwarden/connection/connection.h"
#include "jobwarden/connection/goal.h"

namespace jobwarden {

class CGoalConnection : public CConnection, public CGoalStream {
 public:
  using CConnection::CConnection;

  void SetGoal(std::unique_ptr<CGoal> goal) { goal_ = std::move(goal); }
  bool HasGoal() const { return static_cast<bool>(goal_); }

  int StartConnect() override;
  void OnStatus(int code) override;

  int Write(const char* data, std::size_t length) override;
  int Read(char* buffer, std::size_t capacity) override;
  bool SetNoDelay(bool on) override { return set_no_delay(on); }
  GoalResult RunSendStep() override { return goal_->SendStep(*this); }
  GoalResult RunReceiveStep() override { return goal_->ReceiveStep(received_, *this); }

 protected:
  void on_send(int error) override { Drive(Direction::Send, error); }
  void on_receive(int error) override { Drive(Direction::Receive, error); }
  void on_close(int error) override;
  // Reports a failed read or write with the error's message.
  void ReportStreamError(int error);

 private:
  enum class Direction { Send, Receive };
  void Drive(Direction direction, int error);

  std::unique_ptr<CGoal> goal_;
  int receive_state_ = static_cast<int>(GoalResult::Wait);
  int send_state_ = static_cast<int>(GoalResult::Wait);
  std::string received_;
};

}  // namespace jobwarden
