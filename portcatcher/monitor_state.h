#pragma once
// The monitor's process state: its port list and the one lock that serialises the port
// functions and every call into Spoolcore they make. Made at the first call of the monitor,
// never in a library constructor.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/msgbox/msgbox.h"
#include "portcatcher/port_list.h"
#include "spoolcore/private/monitor_port.h"

namespace portcatcher {

struct MonitorState {
  std::mutex lock;
  VirtualPortList ports{spoolcore::monitor_port::kMonitorName, "Pellanor Virtual Port",
                        spoolcore::monitor_port::kPortName};
  std::string registry_root;          // below HKEY_LOCAL_MACHINE, from InitializePrintMonitor
  bool library_initialised = false;   // Spoolcore, at the first OpenPort
  std::filesystem::path temp_folder;  // where documents' private folders are made
};

MonitorState& monitor_state();

// Message boxes collected under the lock and shown once it is released: a box may wait for
// a user, and nobody else's document must wait for that.
class DeferredBoxes {
 public:
  DeferredBoxes() = default;
  DeferredBoxes(const DeferredBoxes&) = delete;
  DeferredBoxes& operator=(const DeferredBoxes&) = delete;
  ~DeferredBoxes() { show(); }
  void add(platform::msgbox::Box box) { boxes_.push_back(std::move(box)); }
  void show() {
    for (const auto& box : boxes_) platform::msgbox::show(box);
    boxes_.clear();
  }

 private:
  std::vector<platform::msgbox::Box> boxes_;
};

// A box of the monitor with the error icon and the caption "Pellanor".
platform::msgbox::Box error_box(std::string text);

}  // namespace portcatcher
