// Scheduler: starting the sessions of due hosts and arming the timer for the next one.
#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/scheduler.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

void Scheduler::StartDueHosts() {
  StopTimer();
  const std::int64_t now = wall_now();
  const bool held_off = now < start_hold_off_;
  CTmHost* waiting = nullptr;
  std::int64_t wake = 0;
  const std::vector<CTmHost*> hosts = work_list_;
  for (CTmHost* host : hosts) {
    // A failed report may end the program in the middle of the walk.
    if (hooks_.shutting_down && hooks_.shutting_down()) return;
    if (active_count_ >= kMaxActiveHosts) break;
    if (host->state() != HostState::Idle || !host->head()) continue;
    // A host whose delivered job is not yet stored starts only a session that can hold back the
    // end of its delivery; any other is started by the confirmation.
    if (!host->delivery_may_end() && !sessions_.holds_delivery_end(host->head()->protocol())) continue;
    const std::int64_t due = host->HostDueTime();
    if (!held_off && due <= now) {
      ++active_count_;
      StartSession(*host);
      continue;
    }
    // The earliest of the hosts that wait, wherever it stands in the list.
    const std::int64_t at = due <= now ? now + 1 : due;
    if (!waiting || at < wake) {
      waiting = host;
      wake = at;
    }
  }
  if (hooks_.shutting_down && hooks_.shutting_down()) return;
  // With every session slot taken, the end of a session runs the scheduler again.
  if (active_count_ >= kMaxActiveHosts) return;
  if (held_off && (!waiting || start_hold_off_ < wake)) {
    wake = start_hold_off_;
  } else if (!waiting) {
    return;
  }
  if (wake <= now) wake = now + 1;
  ArmTimer(wake);
}

void Scheduler::StartSession(CTmHost& host) {
  CTmBinding& binding = *host.head();
  const std::uint32_t serial = host.begin_session();
  std::unique_ptr<CSession> session =
      sessions_.create(binding.protocol(), binding, SessionLink(post_, host.token(), serial));
  if (!session) {
    post_(TM_SPOOLER_COMPLETED, pack_session_end(serial, TransferEnd::fail(msg::kUnknownProtocol)), host.token());
    return;
  }
  const std::int64_t now = wall_now();
  if (host.resolved_valid_until() <= now) {
    host.set_use_configured_address(true);
    session->SetAddress(host.address());
  } else {
    host.set_use_configured_address(false);
    session->SetAddress(host.resolved_address());
  }
  CSession& started = *session;
  host.set_session(std::move(session));
  reporter_.ReportFor(host, StatusCategory::Information, msg::kActivated);
  // A refused report ends the program and drops the session.
  if (hooks_.shutting_down && hooks_.shutting_down()) return;
  started.Start(binding, host);
}

void Scheduler::ArmTimer(std::int64_t when) {
  StopTimer();
  const std::int64_t now = wall_now();
  const std::int64_t delay_ms = when > now ? (when - now) * 1000 : 0;
  timer_due_ = when;
  timer_ = loop_.set_timer(delay_ms, [this] {
    timer_ = 0;
    if (hooks_.run_scheduler) hooks_.run_scheduler();
  });
}

void Scheduler::StopTimer() {
  if (timer_) (void)loop_.kill_timer(timer_);
  timer_ = 0;
}

}  // namespace jobwarden
