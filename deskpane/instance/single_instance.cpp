#include "deskpane/instance/single_instance.h"

#include <thread>

#include "deskpane/settings/form_settings.h"
#include "deskpane/settings/product_key.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/window_registry.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {
namespace {

namespace reg = platform::registry;

// The lock lives in a runtime folder that the user's settings store names: a store that cannot
// be created is the cause the user can act on.
std::string lock_failure(const std::error_code& ec) {
  reg::RegKey key;
  const reg::Status status = reg::create_key(reg::RootKey::CurrentUser, spoolcore::store_keys::product_path(""), key);
  if (status != reg::Status::Ok) {
    return "The settings store " + settings_store_name() + " cannot be created: " + reg::status_message(status);
  }
  return "Cannot take the instance lock: " + ec.message();
}

}  // namespace

std::optional<pid_t> find_running_status_window() {
  if (!platform::ipc::find_window(kApplicationClass, kApplicationTitle)) return std::nullopt;
  return platform::ipc::find_window(kStatusWindowClass, kStatusWindowTitle);
}

std::string join_arguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& argument : arguments) text += argument + " ";
  return text;
}

bool pass_cmd_line_to_running_instance(pid_t window_thread, std::string_view text) {
  std::uint64_t wparam = 0;
  if (!text.empty()) {
    (void)write_cmd_line(text);  // a key that cannot be written still gets the message
    wparam = 1;
  }
  return !platform::ipc::post_thread_message(window_thread, UM_CMDLINE, wparam, 0);
}

StartDecision decide_start(std::string_view arguments, std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + patience;
  StartDecision decision;
  for (;;) {
    std::error_code ec;
    decision.lock = platform::ipc::InstanceLock::try_acquire(kInstanceLockName, ec);
    if (decision.lock) return decision;
    if (ec != std::errc::device_or_resource_busy) {
      decision.error = lock_failure(ec);
      return decision;
    }
    // The holder may still be starting: its status window appears once it is ready.
    if (const auto window = find_running_status_window()) {
      decision.handed_over = pass_cmd_line_to_running_instance(*window, arguments);
      if (decision.handed_over) return decision;
    }
    if (Clock::now() >= deadline) {
      decision.error = "Pellanor is already running, but its status window did not answer.";
      return decision;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace deskpane
