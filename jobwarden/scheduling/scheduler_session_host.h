#pragma once
// The scheduler's side of one host's sessions: reports and the loop are the scheduler's, the
// host's commands go out as thread messages named by the host's token (a message that outlives
// the host finds nothing and is ignored), and the hold on new sessions is set at once.

#include <cstdint>

#include "jobwarden/session_contract/session_host.h"
#include "jobwarden/session_contract/thread_messages.h"

namespace jobwarden {

class Scheduler;

class SchedulerSessionHost final : public SessionHost {
 public:
  SchedulerSessionHost(Scheduler& scheduler, Poster post, std::uint32_t host_token)
      : scheduler_(scheduler), post_(std::move(post)), host_token_(host_token) {}

  StatusReporter& reporter() const override;
  platform::eventloop::EventLoop& loop() const override;
  void back_off(std::uint32_t session_serial) override;
  void hold_new_sessions(std::int64_t until) override;
  void cancel_job(std::uint32_t job_id) override;

 private:
  Scheduler& scheduler_;
  Poster post_;
  std::uint32_t host_token_;
};

}  // namespace jobwarden
