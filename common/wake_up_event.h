#pragma once
// The wake-up event of the task manager: the task manager makes it in its user's runtime
// folder, and the library sets it to wake that task manager, whose watcher thread turns it into
// a fetch of all pending jobs. The status message table lists its name too, as text 1033.

#include <string_view>

namespace pellanor::common {

inline constexpr std::string_view kWakeUpEvent = "Pella_TMan_Event";

}  // namespace pellanor::common
