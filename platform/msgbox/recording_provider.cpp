/*
 * Each call takes the one mutex, so boxes from many threads are kept whole, and boxes() hands out
 * a copy.
 */
#include "platform/msgbox/msgbox.h"

namespace platform::msgbox {

Answer RecordingProvider::show(const Box& box) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(box);
  return answer_;
}

std::vector<Box> RecordingProvider::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

void RecordingProvider::clear() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
}

}  // namespace platform::msgbox
