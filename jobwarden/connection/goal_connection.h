#pragma once
// A connection that runs a session's goal: whenever the socket can be written or read, the
// goal gets a send or a receive step, and each direction may run the other while it is idle.
// The goal's end, its failure or a socket failure completes the session.
//
// Once connected, a silence watch ticks every second: the host's time-out counts from the
// last progress of either direction. Progress is a socket that can be written again, what the
// subclass notes (a socket event, an answer), and also a peer that keeps taking bytes: the
// kernel buffers megabytes, so a slow reader may bring no socket event for a long time while
// the queue of unacknowledged bytes shrinks.

#include <memory>
#include <string>

#include "jobwarden/connection/connection.h"
#include "jobwarden/connection/goal.h"

namespace jobwarden {

class CGoalConnection : public CConnection, public CGoalStream {
 public:
  using CConnection::CConnection;

  void set_goal(std::unique_ptr<CGoal> goal) { goal_ = std::move(goal); }
  [[nodiscard]] bool has_goal() const { return static_cast<bool>(goal_); }
  // Drives the goal's sending again after it held back what it had to send.
  void send_again();
  // Ends the conversation without a word, as its session stops: the goal and the time-out go
  // and the socket is closed; the session completes on its own.
  void stop();

  int StartConnect() override;
  void OnStatus(int code) override;
  void fail_conversation(std::uint16_t message) override;

  int Write(const char* data, std::size_t length) override;
  [[nodiscard]] bool sends_files() const override { return true; }
  int WriteFile(int file, std::uint64_t& offset, std::size_t length) override;
  int Read(char* buffer, std::size_t capacity) override;
  [[nodiscard]] bool SetNoDelay(bool on) override { return set_no_delay(on); }
  [[nodiscard]] bool shutdown_send() override;
  [[nodiscard]] std::optional<std::size_t> unacknowledged() const override { return unacknowledged_bytes(); }
  GoalResult RunSendStep() override { return goal_->SendStep(*this); }
  GoalResult RunReceiveStep() override { return goal_->ReceiveStep(received_, *this); }

 protected:
  void on_connect(int error) override;
  void on_send(int error) override;
  void on_receive(int error) override { drive(Direction::Receive, error); }
  void on_close(int error) override;
  void OnTimeout() override;
  // Something happened that counts as progress: the silence starts again.
  void note_progress();
  // The host's time-out passed without progress; by default a time-out of the attempt.
  virtual void on_silence();
  // The peer closed (error 0) or the connection broke, and no goal took it as the end of the
  // conversation.
  virtual void on_peer_closed(int error) { CConnection::on_close(error); }
  // What the peer said means the job must not be sent to it again, however the conversation
  // ends short of delivering it.
  void fail_for_good() { fails_for_good_ = true; }
  // Reports a failed read or write with the error's message.
  void report_stream_error(int error);
  CGoal* goal() const { return goal_.get(); }
  std::string& received() { return received_; }

 private:
  enum class Direction { Send, Receive };
  void drive(Direction direction, int error);
  // Starts the silence watch (after the connect); a time-out of 0 ends the conversation at once.
  void start_silence_watch();
  void tick();
  // Completes the session after a failure: retried, unless the peer said otherwise.
  void complete_failed(std::uint16_t message);
  // Ends the conversation when the goal is done or failed; false when it goes on.
  [[nodiscard]] bool ends_goal(GoalResult result);

  std::unique_ptr<CGoal> goal_;
  // The result with which each direction last stopped, Wait while it runs.
  GoalResult receive_state_ = GoalResult::Wait;
  GoalResult send_state_ = GoalResult::Wait;
  bool fails_for_good_ = false;
  std::string received_;
  bool watching_ = false;
  std::int64_t last_progress_ = 0;
  std::size_t last_unacknowledged_ = 0;
};

}  // namespace jobwarden
