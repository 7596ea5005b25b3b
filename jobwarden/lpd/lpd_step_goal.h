#pragma once
// One step of an LPD conversation: send a command (or the print file, then a text), maybe one
// zero byte after it, and wait for the server's answer, one zero byte. A step that does not
// wait for its answer is done once everything is written; a server may acknowledge it anyway,
// later, and that zero byte is taken as the late acknowledgement it is. The last step of a
// conversation that does not wait for its answer ends the sending side and waits for the
// server to close (or to acknowledge): closing at once would make the server's last write
// fail, and a server whose write fails throws the job away. So does a last step that got its
// zero byte while a late acknowledgement is still owed: that byte may be the one owed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "jobwarden/connection/transfer_goals.h"

namespace jobwarden {

// The acknowledgements that steps without one may still receive, shared by a conversation's
// steps (the server answers in order).
struct LpdLateAcks {
  int owed = 0;
};

class CLpdStepGoal final : public CFileThenText {
 public:
  // message_id: the diagnostic reported once the server accepted the step (0: none).
  CLpdStepGoal(std::optional<FileSource> file, std::string text, std::uint16_t message_id, const GoalReports& reports,
               LpdLateAcks* late_acks = nullptr)
      : CFileThenText(std::move(file), std::move(text)),
        message_id_(message_id),
        reports_(reports),
        late_acks_(late_acks) {}

  void NoAck() { wait_for_answer_ = false; }
  // The step ends the conversation: without an acknowledgement it waits for the close.
  void set_last() { last_ = true; }
  void SendZeroByte() { send_zero_byte_ = true; }
  // The zero byte after the file waits while `held` says so: the server takes the job only
  // once it came. The connection is driven again when it may go (CGoalConnection::send_again).
  void hold_zero_byte(std::function<bool()> held) { held_ = std::move(held); }
  // Called once everything of the step, the zero byte included, is written.
  void when_written(std::function<void()> written) { when_written_ = std::move(written); }

  GoalResult SendStep(CGoalStream& stream) override;
  GoalResult ReceiveStep(std::string& received, CGoalStream& stream) override;
  GoalResult quiet_step(CGoalStream& stream, bool peer_closed) override;

 private:
  GoalResult write_zero_byte(CGoalStream& stream, GoalResult result);
  GoalResult written(CGoalStream& stream);
  [[nodiscard]] bool bytes_out();
  // Drops zero bytes at the front that are late acknowledgements of earlier steps; `keep`
  // bytes are left for this step's own answer.
  void drop_late_acks(std::string_view& answer, std::size_t keep);
  GoalResult awaiting_close(std::string_view answer);
  // Ends the sending side and waits for the server to close (or to send the acknowledgements
  // still owed).
  GoalResult end_sending(CGoalStream& stream);
  GoalResult accepted();
  GoalResult answer_text(std::string& received, std::string_view bytes);

  std::uint16_t message_id_;
  const GoalReports& reports_;
  LpdLateAcks* late_acks_;
  bool wait_for_answer_ = true;
  bool last_ = false;
  bool awaiting_close_ = false;
  bool no_delay_on_ = false;
  bool send_zero_byte_ = false;
  std::function<bool()> held_;
  std::function<void()> when_written_;
};

}  // namespace jobwarden
