#pragma once
// The connection of a direct TCP session: port 9100 unless the destination names another,
// the printer's bytes cut into PJL messages for the goals, a time-out that measures the
// printer's silence (no byte taken, no answer: talk that answers nothing does not count), and
// an end for a printer that hangs up early or never reports the end of the job. A printer that
// never stops talking is read a share per round of the loop, and not at all while the store is
// congested: what it says faster than it can be stored waits in its socket's buffers. Once it
// has had the whole job for longer than a few host time-outs, its talk no longer counts as an
// answer, so a printer that never reports the job's end is ended as a silent one is.

#include <cstdint>

#include "jobwarden/connection/goal_connection.h"
#include "jobwarden/pjl/pjl_message.h"

namespace jobwarden {

class CPjlConnection final : public CGoalConnection {
 public:
  static constexpr std::uint32_t kDefaultPort = 9100;
  static constexpr std::size_t kReadPiece = 1024;

  CPjlConnection(platform::eventloop::EventLoop& loop, ConnectionOwner& owner)
      : CGoalConnection(loop, owner), loop_(loop) {}
  ~CPjlConnection() override;

  GoalResult RunReceiveStep() override;
  // The whole document has gone to the socket.
  void mark_data_sent() { data_sent_ = true; }
  static constexpr std::int64_t kMostTalkTimeouts = 10;

  // A goal took one of the printer's messages: the printer answers, unless it has talked for
  // too long since it had the whole job.
  void note_answer();

 protected:
  void on_silence() override;
  void on_peer_closed(int error) override;

 private:
  GoalResult handle_messages();
  void report_dropped_message();
  // Every byte of the document went out and the printer acknowledged all that was sent.
  [[nodiscard]] bool printer_has_the_job() const;
  // Reading resumes once the store has room again, looked at a few times a second.
  void resume_later();

  platform::eventloop::EventLoop& loop_;
  platform::eventloop::TimerId resume_ = 0;
  pjl::PjlReceiveText text_;
  std::size_t dropped_reported_ = 0;
  bool data_sent_ = false;
  std::int64_t has_job_since_ = -1;  // when the printer was first seen with every byte
};

}  // namespace jobwarden
