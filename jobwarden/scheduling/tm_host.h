#pragma once
// One print server: a queue of bindings ordered by due time, at most one session at a time
// for the binding at its head, its own suspension after failures, and its state
// (host_state.h), which moves only by the events the scheduler tells it.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "jobwarden/scheduling/host_state.h"
#include "jobwarden/session_contract/session.h"
#include "jobwarden/session_contract/session_host.h"
#include "jobwarden/status/status_source.h"

namespace jobwarden {

class CTmBinding;

class CTmHost final : public CStatusSource {
 public:
  // How long an address that a session resolved is used again.
  static constexpr std::int64_t kAddressCacheTime = 120;
  // The most printed jobs of a host whose entries are not yet stored. The host starts its next
  // session while its last printed job is being stored, so that the flush overlaps the next
  // transfer, but that session holds back the end of its delivery (the byte that makes the job
  // the server's) until the host is below this again; a session that cannot hold it back does
  // not start until then. A program killed at any moment sends again at most this many jobs
  // of a host.
  static constexpr int kMostUnstoredDeliveries = 1;

  CTmHost(std::uint32_t id, std::string address, std::uint32_t timeout, std::int64_t now);
  ~CTmHost() override;

  // The first queued binding, or nullptr.
  const CStatusSource* Owner() const override;
  std::string HostText() const override { return address_; }
  std::uint32_t HostId() const override { return id_; }

  // 0 with an empty queue; else the later of the head's due time and the suspension's end.
  std::int64_t HostDueTime() const;
  // The end of the suspension when it lies ahead, else now.
  std::int64_t AvailableTime(std::int64_t now) const;
  [[nodiscard]] bool suspended_into(std::int64_t now) const { return suspended_until_ > now; }
  void end_suspension(std::int64_t now) {
    suspended_until_ = now;
    retry_count_ = 0;
  }
  // Queued bindings, or a session whose end is awaited.
  [[nodiscard]] bool has_work() const { return !queue_.empty() || busy(); }
  // A session's end is awaited: the head is being sent.
  [[nodiscard]] bool busy() const { return is_sending(state_); }

  // Where the host stands; it moves only through advance.
  HostState state() const { return state_; }
  // A session starts for the head: the serial that names its end.
  std::uint32_t begin_session();
  // The end with that serial is the one the host awaits (not a late or second one).
  [[nodiscard]] bool awaits(std::uint32_t serial) const { return serial != 0 && serial == session_serial_; }
  void advance(HostEvent event);
  // Printed jobs of this host whose entries are not yet stored.
  int unstored_deliveries() const { return unstored_deliveries_; }
  // A session of this host may end its delivery now.
  [[nodiscard]] bool delivery_may_end() const { return unstored_deliveries_ < kMostUnstoredDeliveries; }

  // Inserts by due time; equal due times keep the earlier binding first, and the head stays
  // first while it is being sent.
  void Enqueue(CTmBinding& binding);
  CTmBinding* head() const { return queue_.empty() ? nullptr : queue_.front(); }
  CTmBinding* take_head();
  // The first queued binding of the job (not the head while it is being sent), taken off.
  CTmBinding* take_queued(std::uint32_t job_id);
  // Takes the binding off the queue wherever it is; false when it is not queued here.
  [[nodiscard]] bool unqueue(CTmBinding& binding);
  const std::list<CTmBinding*>& queue() const { return queue_; }

  // What thread messages name this host by.
  std::uint32_t token() const { return token_; }
  void set_token(std::uint32_t token) { token_ = token; }
  std::uint32_t id() const { return id_; }
  const std::string& address() const { return address_; }
  std::uint32_t timeout() const { return timeout_; }
  CSession* session() const { return session_.get(); }
  // The session that sends the head; the host drops it when it leaves its sending states.
  void set_session(std::unique_ptr<CSession> session) { session_ = std::move(session); }
  const std::string& resolved_address() const { return resolved_address_; }
  std::int64_t resolved_valid_until() const { return resolved_valid_until_; }
  void set_resolved_address(std::string address, std::int64_t valid_until) {
    resolved_address_ = std::move(address);
    resolved_valid_until_ = valid_until;
  }
  [[nodiscard]] bool use_configured_address() const { return use_configured_address_; }
  void set_use_configured_address(bool on) { use_configured_address_ = on; }
  std::int64_t suspended_until() const { return suspended_until_; }
  void set_suspended_until(std::int64_t until) { suspended_until_ = until; }
  std::int32_t retry_count() const { return retry_count_; }
  void set_retry_count(std::int32_t count) { retry_count_ = count; }
  // What the host's sessions ask of the scheduler; set once the host has its token.
  SessionHost& session_host() const { return *session_host_; }
  void set_session_host(std::unique_ptr<SessionHost> session_host) { session_host_ = std::move(session_host); }

 private:
  std::unique_ptr<SessionHost> session_host_;
  std::uint32_t token_ = 0;
  std::uint32_t id_;
  std::string address_;
  std::uint32_t timeout_;
  std::list<CTmBinding*> queue_;
  std::unique_ptr<CSession> session_;
  HostState state_ = HostState::Idle;
  std::uint32_t session_serial_ = 0;  // of the session whose end is awaited; 0 for none
  std::uint32_t next_serial_ = 1;     // never reused, so a late end names no later session
  int unstored_deliveries_ = 0;
  std::string resolved_address_;
  std::int64_t resolved_valid_until_;
  bool use_configured_address_ = false;
  std::int64_t suspended_until_ = 0;
  std::int32_t retry_count_ = 0;
};

}  // namespace jobwarden
