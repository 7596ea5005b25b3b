#pragma once
// The application-wide settings of the current user ("1.6\AppSettings" under the product key):
// job deletion and the job properties' filters. A setting never stored reads as its dialog's
// initial value.

#include <optional>
#include <string>
#include <string_view>

#include "deskpane/job_actions/auto_delete.h"

namespace deskpane {

inline constexpr std::string_view kDeleteJobTime = "Delete Job Time";
inline constexpr std::string_view kAutoDeleteOnPrint = "Auto Delete Job On Print";
inline constexpr std::string_view kAutoDeleteOnCount = "Auto Delete Job On Count";
inline constexpr std::string_view kAutoDeleteCount = "Auto Delete Job Count";
inline constexpr std::string_view kShowInformation = "Show Information";
inline constexpr std::string_view kShowDiagnostic = "Show Diagnostic";

AutoDeleteSettings read_auto_delete_settings();
// Stores the four settings together, or none of them: nothing when stored, else the reason.
[[nodiscard]] std::optional<std::string> write_auto_delete_settings(const AutoDeleteSettings& settings);

[[nodiscard]] bool app_flag(std::string_view name, bool otherwise);
void set_app_flag(std::string_view name, bool value);

}  // namespace deskpane
