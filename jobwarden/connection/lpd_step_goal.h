#pragma once
// One step of an LPD conversation: send a command (or the print file, then a text), maybe one
// zero byte after it, and wait for the server's answer, one zero byte. A step that does not
// wait for its answer is done once everything is written.

#include <cstdint>
#include <optional>
#include <string>

#include "jobwarden/connection/transfer_goals.h"

namespace jobwarden {

class CLpdStepGoal final : public CFileThenText {
 public:
  // message_id: the diagnostic reported once the server accepted the step (0: none).
  CLpdStepGoal(std::optional<FileSource> file, std::string text, std::uint16_t message_id, const GoalReports& reports)
      : CFileThenText(std::move(file), std::move(text)), message_id_(message_id), reports_(reports) {}

  void NoAck() { wait_for_answer_ = false; }
  void SendZeroByte() { send_zero_byte_ = true; }

  GoalResult SendStep(CGoalStream& stream) override;
  GoalResult ReceiveStep(std::string& received, CGoalStream& stream) override;

 private:
  GoalResult WriteZeroByte(CGoalStream& stream, GoalResult result);
  GoalResult AnswerText(std::string& received, const char* bytes, int count);

  std::uint16_t message_id_;
  const GoalReports& reports_;
  bool wait_for_answer_ = true;
  bool no_delay_on_ = false;
  bool send_zero_byte_ = false;
};

}  // namespace jobwarden
