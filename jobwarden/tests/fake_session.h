#pragma once
// A stand-in for the protocol sessions: it records what the host asked of it and ends when the
// test says so (or at once, for runs that only need sessions to end).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/scheduling/tm_host.h"
#include "jobwarden/session_contract/session.h"

namespace jobwarden::testing {

class FakeSessions;

class FakeSession final : public CSession {
 public:
  FakeSession(FakeSessions& owner, CTmBinding& binding, SessionLink link);
  ~FakeSession() override;

  const CStatusSource* Owner() const override { return &binding_; }
  void SetAddress(const std::string& address) override { address_ = address; }
  std::string ResolvedAddress() const override { return "10.0.0." + std::to_string(binding_.HostId() % 250); }
  bool Start(CTmBinding& binding, CTmHost& host) override;
  void Abort() override;
  void Cancel() override;
  void delivery_may_end() override { ++delivery_may_end_calls_; }

  // The ends a connection would give: 0 delivered, else a failure that is retried.
  void Complete(std::uint32_t end_code) const {
    link_.Complete(end_code == 0 ? TransferEnd::done() : TransferEnd::retry(end_code));
  }
  void Complete(TransferEnd end) const { link_.Complete(end); }
  // The host refused the connection: the binding waits its refusal delay, the host backs off,
  // and the session fails.
  void refuse();

  CTmBinding& binding() const { return binding_; }
  const SessionLink& link() const { return link_; }
  const std::string& address() const { return address_; }
  bool cancelled() const { return cancelled_; }
  bool aborted() const { return aborted_; }
  // The end of its delivery would be held back now (a real LPD session waits before its last
  // zero byte), and how often the host said it may end since.
  bool delivery_held() const { return host_ && !host_->delivery_may_end(); }
  int delivery_may_end_calls() const { return delivery_may_end_calls_; }

 private:
  FakeSessions& owner_;
  CTmBinding& binding_;
  CTmHost* host_ = nullptr;
  SessionLink link_;
  std::string address_;
  bool cancelled_ = false;
  bool aborted_ = false;
  int delivery_may_end_calls_ = 0;
};

class FakeSessions final : public SessionFactory {
 public:
  // What a session does when it starts.
  enum class Behaviour { Wait, Succeed, Refuse, FailForGood };

  std::unique_ptr<CSession> create(std::uint32_t protocol, CTmBinding& binding, SessionLink link) override;

  // Protocol 1 holds back the end of its deliveries, as LPD does; 2 does not.
  bool holds_delivery_end(std::uint32_t protocol) const override { return protocol == 1; }
  // Protocols 1 and 2 are spoken; every other is unknown.
  void set_behaviour(Behaviour behaviour) { behaviour_ = behaviour; }
  // For the sessions of one host only.
  void set_behaviour(std::uint32_t host_id, Behaviour behaviour) { per_host_[host_id] = behaviour; }
  Behaviour behaviour_for(std::uint32_t host_id) const;
  // An abort ends the session with 305 and backs its host off, as an aborted connection does.
  bool complete_on_abort = true;

  // The live session of a host, or nullptr.
  FakeSession* session_of(std::uint32_t host_id) const;
  std::size_t live() const { return live_.size(); }

  struct Start {
    std::uint32_t job;
    std::uint32_t host;
    std::int64_t at;
  };
  const std::vector<Start>& starts() const { return starts_; }
  // A session was aborted from inside its own refusal (its host's back-off called back into it).
  bool aborted_inside_a_refusal() const { return aborted_inside_a_refusal_; }

 private:
  friend class FakeSession;
  Behaviour behaviour_ = Behaviour::Wait;
  std::map<std::uint32_t, Behaviour> per_host_;
  std::set<FakeSession*> live_;
  std::vector<Start> starts_;
  bool aborted_inside_a_refusal_ = false;
};

}  // namespace jobwarden::testing
