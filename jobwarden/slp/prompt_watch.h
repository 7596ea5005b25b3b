#pragma once
// The program that answers a destination prompt (the management program, through its status
// window) may end and start again while the prompt is open: a desktop session ends and a new
// one begins, or the user restarts it. The prompt's broadcast reached only the programs that
// ran when it was made, so a new one would never show the picker and the job would wait for
// ever. The watch notes which status window was there when the prompt was made and tells when
// another one has appeared since, so that the prompt can be made again for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace jobwarden::slp {

// The management program's status window, which opens the picker for a prompt.
inline constexpr std::string_view kAnsweringWindowClass = "TfrmQSAStatus";
inline constexpr std::string_view kAnsweringWindowTitle = "Pellanor Status";

// How often an open prompt looks for a new status window.
inline constexpr std::int64_t kPromptWatchMilliseconds = 1000;

class PromptWatch {
 public:
  // The thread of the status window that runs now, if any.
  using WindowLookup = std::function<std::optional<pid_t>()>;

  explicit PromptWatch(WindowLookup lookup = answering_window) : lookup_(std::move(lookup)) {}

  // A prompt for the job was made now: the window that runs now has been told.
  void opened(std::uint32_t job);
  void closed() { job_ = 0; }
  // The job whose prompt is open; 0 none.
  std::uint32_t job() const { return job_; }
  // True when a status window runs now that was not there when the prompt was last made (a new
  // program, or one where there was none); it then counts as told.
  [[nodiscard]] bool new_window();

  static std::optional<pid_t> answering_window();

 private:
  WindowLookup lookup_;
  std::uint32_t job_ = 0;
  std::optional<pid_t> told_;
};

}  // namespace jobwarden::slp
