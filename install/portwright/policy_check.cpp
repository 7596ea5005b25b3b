/*
 * Tells whether the CUPS scheduler lacks the printer policy, either after a refused request or by
 * asking it beforehand, and words the message with the restart command.
 */
#include "install/portwright/policy_check.h"

#include <chrono>
#include <optional>
#include <thread>

#include "platform/spooler/cups_spooler.h"
#include "platform/spooler/printer_admin.h"
#include "spoolcore/private/monitor_port.h"

namespace portwright {
namespace {

namespace spooler = platform::spooler;
using spoolcore::monitor_port::kPrinterPolicy;

std::string cause(bool certain) {
  return std::string(certain ? "the CUPS scheduler has not read" : "the CUPS scheduler may not have read") +
         " the policy \"" + kPrinterPolicy + "\" that the installation added to cupsd.conf: restart it (\"" +
         kRestartScheduler + "\")";
}

}  // namespace

std::string unloaded_policy_cause(std::error_code failed) {
  if (!spooler::refused_as_not_possible(failed)) return {};
  std::error_code ec;
  const std::optional<bool> loaded = spooler::scheduler_has_policy(kPrinterPolicy, ec);
  // An error while asking, or a scheduler that knows the policy, means the refusal has another
  // cause; no answer at all gives the "may not have" wording.
  if (loaded.value_or(false) || ec) return {};
  return cause(loaded.has_value());
}

std::string policy_not_loaded(int wait_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    std::error_code ec;
    const std::optional<bool> loaded = spooler::scheduler_has_policy(kPrinterPolicy, ec);
    // Known, no printer to ask, or a scheduler that does not answer (a stopped one reads the
    // file when it starts): nothing to say.
    if (!loaded || *loaded) return {};
    if (Clock::now() >= deadline) return cause(true);
    // With wait_ms 1000 the scheduler is asked about five times, 250 ms apart; with 0 it is asked
    // once.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

}  // namespace portwright
