#pragma once
// An error that repeats at every timer tick is shown once: the same text again is held back
// until a tick succeeds or a different error comes.

#include <string>
#include <string_view>

namespace deskpane {

class RepeatGate {
 public:
  // True when this error should be shown.
  [[nodiscard]] bool should_show(std::string_view error) {
    if (shown_ && error == last_) return false;
    shown_ = true;
    last_ = error;
    return true;
  }
  void succeeded() { shown_ = false; }

 private:
  bool shown_ = false;
  std::string last_;
};

}  // namespace deskpane
