#include "jobwarden/connection/lpd_step_goal.h"

#include <cstring>

#include "common/status_messages.h"

namespace jobwarden {

namespace {
constexpr std::uint16_t kNegativeAcknowledgement = 221;
constexpr std::size_t kAnswerCapacity = 127;
}  // namespace

GoalResult CLpdStepGoal::SendStep(CGoalStream& stream) {
  GoalResult result = CFileThenText::SendStep(stream);
  if ((result == GoalResult::Done || result == GoalResult::Idle) && send_zero_byte_) {
    result = WriteZeroByte(stream, result);
    if (result == GoalResult::Wait) return result;
  }
  if (result == GoalResult::Done && wait_for_answer_) return GoalResult::Progress;
  return result;
}

// The zero byte ends a file: pushed out at once rather than held back for more data.
GoalResult CLpdStepGoal::WriteZeroByte(CGoalStream& stream, GoalResult result) {
  if (!no_delay_on_ && stream.SetNoDelay(true)) no_delay_on_ = true;
  const char zero = 0;
  const int written = stream.Write(&zero, 1);
  if (written == 0) return GoalResult::Wait;
  result = written == 1 ? GoalResult::Done : GoalResult::Failed;
  send_zero_byte_ = false;
  if (no_delay_on_ && stream.SetNoDelay(false)) no_delay_on_ = false;
  return result;
}

GoalResult CLpdStepGoal::ReceiveStep(std::string& received, CGoalStream& stream) {
  char buffer[kAnswerCapacity];
  const int n = stream.Read(buffer, sizeof buffer);
  if (n < 0) return GoalResult::Failed;
  if (!received.empty() || n > 1) return AnswerText(received, buffer, n);
  // Anything before this step's own bytes are out is not its answer.
  if (source_failed_ || SendLength() > 0 || send_zero_byte_) {
    if (n == 0) return GoalResult::Wait;
    return AnswerText(received, buffer, n);
  }
  if (n == 0) return GoalResult::Wait;
  if (buffer[0] != 0) {
    reports_.Report(Level::Warning, kNegativeAcknowledgement,
                    std::string(pellanor::common::status_message_text(message_id_)));
    return GoalResult::Failed;
  }
  if (message_id_ != 0) reports_.Report(Level::Diagnostic, message_id_);
  return GoalResult::Done;
}

// A server that answers with more than one byte sends an error text after its first byte.
GoalResult CLpdStepGoal::AnswerText(std::string& received, const char* bytes, int count) {
  received.append(bytes, static_cast<std::size_t>(count));
  std::string text = received.size() > 1 ? received.substr(1) : std::string();
  text = text.substr(0, text.find('\0'));
  received = text;
  reports_.Report(Level::Warning, kNegativeAcknowledgement, text);
  return GoalResult::Failed;
}

}  // namespace jobwarden
