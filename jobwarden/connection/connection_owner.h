#pragma once
// What a connection needs of the session that owns it: whom its reports name, the binding
// and host whose back-off it drives, and the session's completion.

#include <cstdint>

#include "jobwarden/session_contract/session_host.h"
#include "jobwarden/session_contract/transfer_end.h"
#include "jobwarden/status/status_reporter.h"

namespace jobwarden {

class CTmBinding;
class CTmHost;

class ConnectionOwner {
 public:
  virtual ~ConnectionOwner() = default;
  virtual const CStatusSource& status_source() const = 0;
  virtual StatusReporter& reporter() const = 0;
  virtual CTmBinding& binding() const = 0;
  virtual CTmHost& Host() const = 0;
  // What the session may ask of the scheduler for its host (back-off, the hold on new sessions).
  virtual SessionHost& session_host() const = 0;
  // Counts a failure of the host in this session (SessionHost::back_off with its serial).
  virtual void back_off_host() = 0;
  // Ends the session; its end is posted, never delivered inside this call.
  virtual void Complete(TransferEnd end) = 0;
};

}  // namespace jobwarden
