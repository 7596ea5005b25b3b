#include "jobwarden/pjl/pjl_connection.h"

#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

GoalResult CPjlConnection::handle_messages() {
  GoalResult result = GoalResult::Progress;
  while (result != GoalResult::Failed && result != GoalResult::Done) {
    std::optional<std::string> message = text_.next();
    if (!message) break;
    result = pjl::is_device_notice(*message) ? goal()->DeviceStatusStep() : goal()->ReceiveStep(*message, *this);
  }
  report_dropped_message();
  return result;
}

// One diagnostic per connection, however many messages a printer sends too long.
void CPjlConnection::report_dropped_message() {
  if (text_.dropped() == 0 || dropped_reported_ != 0) return;
  dropped_reported_ = text_.dropped();
  owner().reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kPrinterMessageTooLong,
                               std::to_string(pjl::PjlReceiveText::kMessageLimit));
}

namespace {
constexpr std::int64_t kResumeCheckMs = 50;
constexpr std::size_t kMostReadPerStep = 1024 * 1024;
}  // namespace

CPjlConnection::~CPjlConnection() {
  if (resume_) (void)loop_.kill_timer(resume_);
}

void CPjlConnection::resume_later() {
  if (resume_) return;
  resume_ = loop_.set_timer(kResumeCheckMs, [this] {
    resume_ = 0;
    if (is_open()) on_receive(0);
  });
}

// Every complete message is handled before the next piece is read. The next share of a
// printer that keeps talking comes with the next round: the loop serves its timers, signals
// and other sockets in between.
GoalResult CPjlConnection::RunReceiveStep() {
  char piece[kReadPiece];
  for (std::size_t read = 0;; read += kReadPiece) {
    if (owner().reporter().store().congested()) {
      resume_later();
      return GoalResult::Wait;
    }
    if (read >= kMostReadPerStep) return GoalResult::Wait;
    const int got = Read(piece, sizeof piece);
    if (got < 0) return GoalResult::Failed;
    if (got == 0) return GoalResult::Wait;
    text_.append(std::string_view(piece, static_cast<std::size_t>(got)));
    const GoalResult result = handle_messages();
    if (result == GoalResult::Failed || result == GoalResult::Done) return result;
  }
}

bool CPjlConnection::printer_has_the_job() const {
  const std::optional<std::size_t> unacknowledged = unacknowledged_bytes();
  return data_sent_ && unacknowledged && *unacknowledged == 0;
}

void CPjlConnection::note_answer() {
  if (printer_has_the_job()) {
    if (has_job_since_ < 0) has_job_since_ = wall_now();
    if (wall_now() - has_job_since_ > kMostTalkTimeouts * host_timeout()) return;
  }
  note_progress();
}

// A printer that has every byte of the job and stays silent about it ends the job once, with
// a Warning that names the report it did not send; sending the job again would print it again.
void CPjlConnection::on_silence() {
  if (printer_has_the_job()) {
    owner().reporter().ReportFor(*this, StatusCategory::Warning, msg::kNoEndOfJobReport);
    fail_for_good();
  }
  CGoalConnection::on_silence();
}

// A printer that hangs up while the conversation still waits ends the session: before it has
// the whole document the job is tried again later; after, it is not sent a second time.
void CPjlConnection::on_peer_closed(int error) {
  if (error != 0 || !goal()) {
    CGoalConnection::on_peer_closed(error);
    return;
  }
  if (!printer_has_the_job()) {
    fail_conversation(msg::kSocketGoalFailed);
    return;
  }
  fail_for_good();
  fail_conversation(msg::kSocketTimedOut);
}

}  // namespace jobwarden
