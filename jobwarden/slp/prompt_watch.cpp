#include "jobwarden/slp/prompt_watch.h"

#include "platform/ipc/window_registry.h"

namespace jobwarden::slp {

std::optional<pid_t> PromptWatch::answering_window() {
  return platform::ipc::find_window(kAnsweringWindowClass, kAnsweringWindowTitle);
}

void PromptWatch::opened(std::uint32_t job) {
  job_ = job;
  told_ = lookup_ ? lookup_() : std::nullopt;
}

bool PromptWatch::new_window() {
  if (job_ == 0 || !lookup_) return false;
  const std::optional<pid_t> now = lookup_();
  if (now == told_) return false;
  // A window that went away leaves nobody to tell; the next one that comes is new.
  told_ = now;
  return now.has_value();
}

}  // namespace jobwarden::slp
