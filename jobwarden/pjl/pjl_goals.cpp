#include "jobwarden/pjl/pjl_goals.h"

#include "jobwarden/pjl/pjl_message.h"

namespace jobwarden::pjl {

GoalResult CEchoGoal::SendStep(CGoalStream& stream) {
  if (text_.sent()) return GoalResult::Idle;
  const GoalResult result = CTextSendGoal::SendStep(stream);
  // Sent: the goal now waits for the echo on the other direction.
  return result == GoalResult::Done ? GoalResult::Idle : result;
}

GoalResult CEchoGoal::ReceiveStep(std::string& message, CGoalStream&) {
  if (!matches_lines(text_.text(), message)) return other();
  sink_(message);
  return GoalResult::Done;
}

GoalResult CEchoGoal::DeviceStatusStep() {
  if (text_.sent()) text_.rewind();
  return GoalResult::Progress;
}

GoalResult CStatusMatchGoal::ReceiveStep(std::string& message, CGoalStream&) {
  if (!matches_lines(pattern_, message)) return GoalResult::Idle;
  sink_(message);
  return GoalResult::Progress;
}

GoalResult CStatusFrameGoal::ReceiveStep(std::string& message, CGoalStream& stream) {
  if (!started_) {
    if (!matches_lines(start_, message)) return GoalResult::Idle;
    started_ = true;
    sink_(message);
    return GoalResult::Progress;
  }
  if (matches_lines(end_, message)) {
    sink_(message);
    return GoalResult::Done;
  }
  return CGoalSet::ReceiveStep(message, stream);
}

GoalResult CEndOfStreamGoal::SendStep(CGoalStream& stream) {
  if (shut_) return GoalResult::Idle;
  if (!stream.shutdown_send()) return GoalResult::Failed;
  shut_ = true;
  return GoalResult::Progress;
}

// After a clean close with bytes still unacknowledged the goal keeps waiting: the printer may
// still take them, or the time-out ends the attempt.
GoalResult CEndOfStreamGoal::quiet_step(CGoalStream& stream, bool peer_closed) {
  if (!shut_) return GoalResult::Idle;
  const std::optional<std::size_t> unacknowledged = stream.unacknowledged();
  if (unacknowledged && *unacknowledged == 0) return GoalResult::Done;
  return peer_closed ? GoalResult::Wait : GoalResult::Idle;
}

}  // namespace jobwarden::pjl
