/*
 * Carries out a session's requests for its host: reports and the loop come from the scheduler, and
 * the hold on new sessions is set there at once. Back-off and cancel are posted with the host's
 * token, and nothing is posted when no poster is set.
 */
#include "jobwarden/scheduling/scheduler_session_host.h"

#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

StatusReporter& SchedulerSessionHost::reporter() const { return scheduler_.reporter(); }

platform::eventloop::EventLoop& SchedulerSessionHost::loop() const { return scheduler_.loop(); }

void SchedulerSessionHost::back_off(std::uint32_t session_serial) {
  if (post_) (void)post_(TM_HOST_BACKOFF, session_serial, host_token_);
}

void SchedulerSessionHost::hold_new_sessions(std::int64_t until) { scheduler_.set_start_hold_off(until); }

void SchedulerSessionHost::cancel_job(std::uint32_t job_id) {
  if (post_) (void)post_(TM_CANCEL_HOST_JOB, job_id, host_token_);
}

}  // namespace jobwarden
