#pragma once
// One Deskpane per user. The per-user lock is taken before anything else: its holder is the
// running instance, so two starts at the same moment cannot both run. A start that finds the
// lock held waits a bounded time for the holder's status window, then hands its arguments
// over (CmdLine and UM_CMDLINE) and ends.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/ipc/instance_lock.h"
#include "platform/ipc/message.h"

namespace deskpane {

inline constexpr std::uint32_t UM_CMDLINE = platform::ipc::WM_USER + 27;
inline constexpr std::string_view kInstanceLockName = "Pellanor Deskpane";
inline constexpr std::string_view kApplicationClass = "TApplication";
inline constexpr std::string_view kApplicationTitle = "Pellanor";
inline constexpr std::string_view kStatusWindowClass = "TfrmQSAStatus";
inline constexpr std::string_view kStatusWindowTitle = "Pellanor Status";

// The thread of the running instance's status window, when its application window exists too.
[[nodiscard]] std::optional<pid_t> find_running_status_window();

// Every argument followed by one blank.
std::string join_arguments(const std::vector<std::string>& arguments);

// CmdLine := text when not empty, then UM_CMDLINE (wParam 1 with a text, else 0). False when
// the post failed.
[[nodiscard]] bool pass_cmd_line_to_running_instance(pid_t window_thread, std::string_view text);

struct StartDecision {
  // Set for the first instance, which keeps it for its whole run.
  std::optional<platform::ipc::InstanceLock> lock;
  // A second start that handed over; else it found nobody to hand over to (error).
  bool handed_over = false;
  std::string error;
};

// Takes the lock, or waits up to `patience` for the holder's status window and hands over.
StartDecision decide_start(std::string_view arguments, std::chrono::milliseconds patience);

}  // namespace deskpane
