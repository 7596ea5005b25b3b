#pragma once
// A session sends one binding to its host. A host creates it through a factory when the
// binding reaches the head of its queue, gives it an address and starts it; the session ends
// by posting its completion with a TransferEnd (the message and what follows for the binding).
// The end is always delivered by a posted message, never by a nested call, so a session may
// complete from inside Start, Abort or Cancel.

#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

#include "jobwarden/session_contract/thread_messages.h"
#include "jobwarden/status/status_source.h"

namespace jobwarden {

class CTmBinding;
class CTmHost;
class JobStore;

// How a session announces its end: bound to the host's token and the session's serial.
class SessionLink {
 public:
  SessionLink(Poster post, std::uint32_t host_token, std::uint32_t serial)
      : post_(std::move(post)), host_token_(host_token), serial_(serial) {}
  // Posts TM_SPOOLER_COMPLETED; a second call posts again, and the host ignores it.
  void Complete(TransferEnd end) const {
    if (post_) post_(TM_SPOOLER_COMPLETED, pack_session_end(serial_, end), host_token_);
  }
  // Posts TM_JOB_NUMBER_TAKEN with the LPD job number the session asked for (0: none).
  void job_number_taken(std::uint32_t number) const {
    if (post_) post_(TM_JOB_NUMBER_TAKEN, (std::uint64_t{serial_} << 32) | number, host_token_);
  }
  std::uint32_t serial() const { return serial_; }
  std::uint32_t host_token() const { return host_token_; }

 private:
  Poster post_;
  std::uint32_t host_token_;
  std::uint32_t serial_;
};

class CSession : public CStatusSource {
 public:
  // The address to connect to: the host's configured one or the one a session resolved.
  virtual void SetAddress(const std::string& address) = 0;
  // The address the connection used.
  virtual std::string ResolvedAddress() const = 0;
  // Begins the transfer; false when it ended at once (its completion is posted already).
  [[nodiscard]] virtual bool Start(CTmBinding& binding, CTmHost& host) = 0;
  // Ends the transfer early; the session then completes, with 305 when the connection was aborted.
  virtual void Abort() = 0;
  // Asks the session to stop; it then completes, with 218 when it stopped in order.
  virtual void Cancel() = 0;
  // The host's earlier deliveries are stored: a delivery whose end the session holds back (see
  // SessionFactory::holds_delivery_end) may end now.
  virtual void delivery_may_end() {}
  // The whole job is written and the session waits only for the server's word that it has it:
  // dropped now, the job may print and still be sent again.
  [[nodiscard]] virtual bool awaits_last_answer() const { return false; }
  // TM_JOB_NUMBER_TAKEN: the LPD job number the session asked for (1 to 999; 0: none).
  virtual void job_number_taken(std::uint32_t number) { (void)number; }
};

class SessionFactory {
 public:
  virtual ~SessionFactory() = default;
  // Once at start, before another thread uses the library: reads through `store` what the
  // sessions need of the installation, so that no session waits for the library on the loop.
  virtual void read_installation(JobStore& store) { (void)store; }
  // A session of the binding's protocol, or nullptr for a protocol it does not speak.
  virtual std::unique_ptr<CSession> create(std::uint32_t protocol, CTmBinding& binding, SessionLink link) = 0;
  // Whether the sessions of the protocol hold back the end of their delivery (what makes the
  // job the server's) while the host's last delivered job is not yet stored.
  [[nodiscard]] virtual bool holds_delivery_end(std::uint32_t protocol) const {
    (void)protocol;
    return false;
  }
  // TM_CONTINUE_JOB: the answer of a spooler subprocess that a session of this factory started.
  virtual void ContinueJob(std::uint64_t /*status*/, std::uint64_t /*record_token*/, pid_t /*sender*/) {}
};

}  // namespace jobwarden
