/*
 * Stands in for protocol sessions: `FakeSessions` makes one `FakeSession` per binding for
 * protocols 1 and 2. Each session sits in its owner's live set from construction to destruction,
 * so `session_of` and `live` see only undestroyed sessions. `Start` records every start and then
 * acts as configured for its host, and every end goes out through the session's `SessionLink`.
 */
#include "jobwarden/tests/fake_session.h"

#include "common/status_messages.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/tm_host.h"

namespace jobwarden::testing {

namespace msg = pellanor::common::msg;

FakeSession::FakeSession(FakeSessions& owner, CTmBinding& binding, SessionLink link)
    : owner_(owner), binding_(binding), link_(std::move(link)) {
  owner_.live_.insert(this);
}

FakeSession::~FakeSession() { owner_.live_.erase(this); }

// Returns true only for `Wait`, leaving the session live until the test completes it; the other
// behaviours end it before returning false.
bool FakeSession::Start(CTmBinding& binding, CTmHost& host) {
  host_ = &host;
  owner_.starts_.push_back({binding.JobId(), host.id(), wall_now()});
  switch (owner_.behaviour_for(host.id())) {
    case FakeSessions::Behaviour::Wait: return true;
    case FakeSessions::Behaviour::Succeed: Complete(0); return false;
    case FakeSessions::Behaviour::Refuse: refuse(); return false;
    case FakeSessions::Behaviour::FailForGood: Complete(TransferEnd::fail(msg::kJobFailedValidation)); return false;
  }
  // Reached only for a `Behaviour` value outside the four enumerators.
  return true;
}

void FakeSession::refuse() {
  binding_.Postpone();
  host_->session_host().back_off(link_.serial());
  // Checked after `back_off`, so it records a back-off that called back into this session's
  // `Abort`.
  if (aborted_) owner_.aborted_inside_a_refusal_ = true;
  host_->session_host().reporter().ReportFor(*this, StatusCategory::Warning, 306);  // connection refused
  Complete(msg::kSocketGoalFailed);
}

void FakeSession::Abort() {
  aborted_ = true;
  // With `complete_on_abort` off, an abort is only recorded and the test chooses the end.
  if (!owner_.complete_on_abort) return;
  // `host_` is null when `Start` never ran, so no back-off is asked.
  if (host_) host_->session_host().back_off(link_.serial());
  Complete(msg::kConnectionAborted);
}

void FakeSession::Cancel() { cancelled_ = true; }

std::unique_ptr<CSession> FakeSessions::create(std::uint32_t protocol, CTmBinding& binding, SessionLink link) {
  if (protocol != 1 && protocol != 2) return nullptr;
  return std::make_unique<FakeSession>(*this, binding, std::move(link));
}

FakeSessions::Behaviour FakeSessions::behaviour_for(std::uint32_t host_id) const {
  auto it = per_host_.find(host_id);
  return it == per_host_.end() ? behaviour_ : it->second;
}

FakeSession* FakeSessions::session_of(std::uint32_t host_id) const {
  // Returns the first match in pointer order; with several live sessions on one host, which one
  // comes back depends on their addresses.
  for (FakeSession* session : live_)
    if (session->binding().HostId() == host_id) return session;
  return nullptr;
}

}  // namespace jobwarden::testing
