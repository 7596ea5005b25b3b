#include "jobwarden/lpd/lpd_step_goal.h"

#include <cstring>

#include "common/peer_text.h"
#include "common/status_messages.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {
constexpr std::size_t kAnswerCapacity = 127;
}  // namespace

GoalResult CLpdStepGoal::SendStep(CGoalStream& stream) {
  if (awaiting_close_) return GoalResult::Idle;
  GoalResult result = CFileThenText::SendStep(stream);
  if ((result == GoalResult::Done || result == GoalResult::Idle) && send_zero_byte_) {
    if (held_ && held_()) return GoalResult::Idle;
    result = write_zero_byte(stream, result);
    if (result == GoalResult::Wait) return result;
  }
  if (result != GoalResult::Done) return result;
  return written(stream);
}

// Everything of this step is out.
GoalResult CLpdStepGoal::written(CGoalStream& stream) {
  if (when_written_) when_written_();
  if (wait_for_answer_) return GoalResult::Progress;
  if (late_acks_) ++late_acks_->owed;
  if (!last_) return GoalResult::Done;
  return end_sending(stream);
}

// The zero byte ends a file: pushed out at once rather than held back for more data.
GoalResult CLpdStepGoal::write_zero_byte(CGoalStream& stream, GoalResult result) {
  if (!no_delay_on_ && stream.SetNoDelay(true)) no_delay_on_ = true;
  const char zero = 0;
  const int written = stream.Write(&zero, 1);
  if (written == 0) return GoalResult::Wait;
  result = written == 1 ? GoalResult::Done : GoalResult::Failed;
  send_zero_byte_ = false;
  if (no_delay_on_ && stream.SetNoDelay(false)) no_delay_on_ = false;
  return result;
}

bool CLpdStepGoal::bytes_out() { return !source_failed_ && SendLength() == 0 && !send_zero_byte_; }

void CLpdStepGoal::drop_late_acks(std::string_view& answer, std::size_t keep) {
  while (late_acks_ && late_acks_->owed > 0 && answer.size() > keep && answer.front() == '\0') {
    --late_acks_->owed;
    answer.remove_prefix(1);
  }
}

GoalResult CLpdStepGoal::ReceiveStep(std::string& received, CGoalStream& stream) {
  char buffer[kAnswerCapacity];
  const int n = stream.Read(buffer, sizeof buffer);
  if (n < 0) return GoalResult::Failed;
  std::string_view answer(buffer, static_cast<std::size_t>(n));
  if (awaiting_close_) return awaiting_close(answer);
  // Anything before this step's own bytes are out is not its answer.
  const bool out = bytes_out();
  if (received.empty()) drop_late_acks(answer, out ? 1 : 0);
  if (answer.empty()) return GoalResult::Wait;
  if (!received.empty() || answer.size() > 1 || !out) return answer_text(received, answer);
  if (answer[0] != 0) {
    reports_.report(StatusCategory::Warning, msg::kNegativeAcknowledgement,
                    std::string(pellanor::common::status_message_text(message_id_)));
    return GoalResult::Failed;
  }
  // A late acknowledgement may have been taken for an earlier step's own, so this zero byte may
  // answer the step before: the server has answered this one only once it sent the zero byte
  // still owed or closed after reading the end of the stream. Whatever else it sends until then
  // is read, a refusal among it.
  if (last_ && late_acks_ && late_acks_->owed > 0) return end_sending(stream);
  return accepted();
}

GoalResult CLpdStepGoal::end_sending(CGoalStream& stream) {
  if (!stream.shutdown_send()) return GoalResult::Failed;
  awaiting_close_ = true;
  return GoalResult::Progress;
}

GoalResult CLpdStepGoal::accepted() {
  if (message_id_ != 0) reports_.report(StatusCategory::Diagnostic, message_id_);
  return GoalResult::Done;
}

// Zero bytes are acknowledgements; once the last one owed came, this step's is among them. A
// server may add one more at the end of the conversation (BSD lpd does when it reads the end
// of the stream).
GoalResult CLpdStepGoal::awaiting_close(std::string_view answer) {
  if (answer.empty()) return GoalResult::Wait;
  if (answer.find_first_not_of('\0') != std::string_view::npos) {
    std::string received;
    return answer_text(received, answer);
  }
  drop_late_acks(answer, 0);
  if (late_acks_ && late_acks_->owed > 0) return GoalResult::Wait;
  return accepted();
}

GoalResult CLpdStepGoal::quiet_step(CGoalStream&, bool peer_closed) {
  if (!awaiting_close_ || !peer_closed) return GoalResult::Idle;
  return accepted();
}

// A server that answers with more than one byte sends an error text after its first byte.
GoalResult CLpdStepGoal::answer_text(std::string& received, std::string_view bytes) {
  received.append(bytes);
  std::string text = received.size() > 1 ? received.substr(1) : std::string();
  text = text.substr(0, text.find('\0'));
  received = text;
  reports_.report(StatusCategory::Warning, msg::kNegativeAcknowledgement, pellanor::common::storable_peer_text(text));
  return GoalResult::Failed;
}

}  // namespace jobwarden
