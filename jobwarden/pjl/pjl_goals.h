#pragma once
// The goals of a PJL conversation that listen to the printer. Each is handed one whole
// message at a time; a goal that does not take a message answers Idle, and what no goal
// takes is dropped. Every message a goal takes and reports goes to the sink.

#include <functional>
#include <string>

#include "jobwarden/connection/goal.h"
#include "jobwarden/connection/transfer_goals.h"

namespace jobwarden::pjl {

using MessageSink = std::function<void(const std::string&)>;

// Sends its text, then is done when the printer echoes it; a device notice sends it again.
class CEchoGoal : public CTextSendGoal {
 public:
  CEchoGoal(std::string text, MessageSink sink) : CTextSendGoal(std::move(text)), sink_(std::move(sink)) {}
  GoalResult SendStep(CGoalStream& stream) override;
  GoalResult ReceiveStep(std::string& message, CGoalStream& stream) override;
  GoalResult DeviceStatusStep() override;

 protected:
  // What to answer for a message that is not the echo.
  virtual GoalResult other() { return GoalResult::Idle; }

 private:
  MessageSink sink_;
};

// The same, but it takes (drops) every other message while it waits.
class CEchoWaitGoal final : public CEchoGoal {
 public:
  using CEchoGoal::CEchoGoal;

 protected:
  GoalResult other() override { return GoalResult::Progress; }
};

// Reports every message that matches its pattern; never done.
class CStatusMatchGoal final : public CGoal {
 public:
  CStatusMatchGoal(std::string pattern, MessageSink sink) : pattern_(std::move(pattern)), sink_(std::move(sink)) {}
  GoalResult ReceiveStep(std::string& message, CGoalStream& stream) override;

 private:
  std::string pattern_;
  MessageSink sink_;
};

// The job watcher: waits for the start of the job, then hands messages to its children until
// the end of the job (or a device notice) finishes it. Start and end are reported.
class CStatusFrameGoal final : public CGoalSet {
 public:
  CStatusFrameGoal(std::string start, std::string end, MessageSink sink)
      : start_(std::move(start)), end_(std::move(end)), sink_(std::move(sink)) {}
  GoalResult ReceiveStep(std::string& message, CGoalStream& stream) override;
  GoalResult SendStep(CGoalStream&) override { return GoalResult::Idle; }
  GoalResult DeviceStatusStep() override { return GoalResult::Done; }

 private:
  std::string start_;
  std::string end_;
  MessageSink sink_;
  bool started_ = false;
};

// The end of the conversation: ends the sending side, then is done once the printer has
// acknowledged every byte (whether or not it closes too). A printer that hangs up without
// having the whole job, or resets the connection, fails the attempt instead.
class CEndOfStreamGoal final : public CGoal {
 public:
  GoalResult SendStep(CGoalStream& stream) override;
  GoalResult quiet_step(CGoalStream& stream, bool peer_closed) override;

 private:
  bool shut_ = false;
};

// Calls its note when its turn comes in the send order: marks a point of the conversation.
class CNoteGoal final : public CGoal {
 public:
  explicit CNoteGoal(std::function<void()> note) : note_(std::move(note)) {}
  GoalResult SendStep(CGoalStream&) override {
    note_();
    return GoalResult::Done;
  }

 private:
  std::function<void()> note_;
};

}  // namespace jobwarden::pjl
