#include "portcatcher/monitor_state.h"

namespace portcatcher {

// Made at the first call of the monitor. Spoolcore is not released when the process ends: the
// order in which libraries' state goes at exit is not ours to rely on, and nothing is lost.
MonitorState& monitor_state() {
  static MonitorState state;
  return state;
}

platform::msgbox::Box error_box(std::string text) {
  return {"Pellanor", std::move(text), platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok};
}

}  // namespace portcatcher
