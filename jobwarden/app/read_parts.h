#pragma once
// The parts of a read of every pending job, handed from the store's thread to the loop.

#include <mutex>
#include <utility>
#include <vector>

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

class ReadParts {
 public:
  // False once abandoned: the read under way stops, so that the end of the program does not
  // wait for the rest of a read of many thousand jobs.
  bool put(JobsSlice part) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return false;
    parts_.push_back(std::move(part));
    return true;
  }
  void abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    parts_.clear();
  }
  bool abandoned() {
    std::lock_guard lock(mutex_);
    return abandoned_;
  }
  std::vector<JobsSlice> take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(parts_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<JobsSlice> parts_;
  bool abandoned_ = false;
};

}  // namespace jobwarden
