#pragma once
// A conversation with a print host described as a tree of goals. The connection calls the
// root whenever its socket can be read or written; each goal is one step (send a command, a
// text or a file, wait for an answer) and answers every call with a GoalResult. A sequence
// runs its goals one after another, a set runs them side by side.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace jobwarden {

enum class GoalResult : int {
  Progress = 0,  // something happened; call again
  Done = 1,      // finished; the holder removes and destroys it
  Wait = 2,      // nothing more until the next socket event
  Idle = 3,      // nothing to do in this direction
  Failed = 4,    // the conversation failed
};

class CGoalStream;

class CGoal {
 public:
  virtual ~CGoal() = default;
  // `received` holds the bytes read and not yet consumed; a goal may consume them.
  virtual GoalResult ReceiveStep(std::string& received, CGoalStream& stream);
  virtual GoalResult SendStep(CGoalStream& stream);
  // The printer announced a device status that asks for a resend (second connection kind).
  virtual GoalResult DeviceStatusStep();
  // Nothing came in either direction for a while (a tick of the connection's silence watch),
  // or the peer closed its side cleanly (`peer_closed`): a goal that waits for the end of the
  // conversation may be done now.
  virtual GoalResult quiet_step(CGoalStream& stream, bool peer_closed);
};

// What goals see of their connection.
class CGoalStream {
 public:
  virtual ~CGoalStream() = default;
  // Bytes accepted, 0 when the socket would block, -1 on an error (reported already).
  virtual int Write(const char* data, std::size_t length) = 0;
  // Whether WriteFile can send straight from a file (a real socket can).
  [[nodiscard]] virtual bool sends_files() const { return false; }
  // Sends up to `length` bytes of the open file `file` from `offset` and moves `offset` past
  // them: bytes accepted, 0 when the socket would block, kFileEnded when the file has no byte
  // at `offset`, -1 on an error (reported already).
  static constexpr int kFileEnded = -2;
  virtual int WriteFile(int /*file*/, std::uint64_t& /*offset*/, std::size_t /*length*/) { return -1; }
  // Bytes read, 0 when nothing waits (or the peer closed), -1 on an error (reported already).
  virtual int Read(char* buffer, std::size_t capacity) = 0;
  [[nodiscard]] virtual bool SetNoDelay(bool on) = 0;
  // Ends the sending side (the peer reads the end of the stream); false on an error (reported
  // already).
  [[nodiscard]] virtual bool shutdown_send() { return true; }
  // Bytes written that the peer has not acknowledged yet; nothing when it cannot be told.
  [[nodiscard]] virtual std::optional<std::size_t> unacknowledged() const { return std::nullopt; }
  virtual GoalResult RunSendStep() = 0;
  virtual GoalResult RunReceiveStep() = 0;
};

using GoalList = std::list<std::unique_ptr<CGoal>>;

// Runs its goals from the head; Done when the last one is done.
class CGoalSequence final : public CGoal {
 public:
  void append(std::unique_ptr<CGoal> goal) { goals_.push_back(std::move(goal)); }
  [[nodiscard]] bool empty() const { return goals_.empty(); }
  GoalResult ReceiveStep(std::string& received, CGoalStream& stream) override;
  GoalResult SendStep(CGoalStream& stream) override;
  GoalResult DeviceStatusStep() override;
  GoalResult quiet_step(CGoalStream& stream, bool peer_closed) override;

 private:
  template <typename Step>
  GoalResult run_head(Step&& step);
  GoalList goals_;
};

// Runs its goals side by side: the goal that waits in one direction keeps that direction
// until it answers otherwise.
class CGoalSet : public CGoal {
 public:
  void append(std::unique_ptr<CGoal> goal) { goals_.push_back(std::move(goal)); }
  GoalResult ReceiveStep(std::string& received, CGoalStream& stream) override;
  GoalResult SendStep(CGoalStream& stream) override;
  GoalResult DeviceStatusStep() override;
  GoalResult quiet_step(CGoalStream& stream, bool peer_closed) override;

 private:
  template <typename Step>
  GoalResult run_owned(CGoal*& owner, Step&& step);
  GoalList goals_;
  CGoal* receive_owner_ = nullptr;
  CGoal* send_owner_ = nullptr;
};

}  // namespace jobwarden
