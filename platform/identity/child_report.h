#pragma once
// The pipe by which a forked child tells its parent why it could not go on (the errno of a
// user switch or of starting a program). Both ends close on exec, so the parent reads the end
// of the pipe, meaning "no error", once the child has started its program or closed its end.

#include <optional>
#include <system_error>

#include "platform/files/unique_fd.h"

namespace platform::identity {

class ChildReport {
 public:
  // Nothing (and ec) when the pipe cannot be made.
  [[nodiscard]] static std::optional<ChildReport> open(std::error_code& ec);

  // The ends, for the child: it writes to child_end() with report_to_parent() and may close
  // its copy of parent_end(). The parent never touches them.
  int child_end() const { return write_.get(); }
  int parent_end() const { return read_.get(); }

  // In the parent, right after the fork (still under the fork guard): closes its copy of the
  // child's end, so that no later fork hands it on.
  void close_child_end() { write_.reset(); }

  // In the parent, after the fork: closes its copy of the child's end if still open and waits
  // until the child reports or closes its end. The errno the child reported, or 0. Both ends
  // are closed afterwards.
  int wait_in_parent();

 private:
  ChildReport(files::UniqueFd read, files::UniqueFd write);
  files::UniqueFd read_;
  files::UniqueFd write_;
};

// In the child (async-signal-safe): tells the parent the errno that stopped the child.
void report_to_parent(int child_end, int err);

}  // namespace platform::identity
