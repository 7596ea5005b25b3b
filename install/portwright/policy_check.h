#pragma once
// Printers on our port need the policy "pellanor" that the installation adds to cupsd.conf, and
// the scheduler knows it only once it has read that file again. Where it could not be told to (a
// chroot or container, where the init system does not act), CUPS refuses such printers; these
// say so and what to run.

#include <string>
#include <system_error>

namespace portwright {

// What an administrator runs to make the scheduler read cupsd.conf again.
inline constexpr const char* kRestartScheduler = "service cups restart";

// The cause of a refusal `failed` of a request that gave a printer our policy when it is the
// scheduler's not knowing it: "the CUPS scheduler has not read the policy ...: restart it (...)"
// (or "may not have", when there is no printer to ask it by); "" when the cause is another.
[[nodiscard]] std::string unloaded_policy_cause(std::error_code failed);

// The same, asked before any request: "" when the scheduler knows the policy, has no printer
// to tell it by, or does not answer. One that does not know it yet is asked again for up to
// `wait_ms` milliseconds (it may be reading its configuration now).
[[nodiscard]] std::string policy_not_loaded(int wait_ms);

}  // namespace portwright
