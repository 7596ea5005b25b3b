#pragma once
// The parts of a read of every pending job, handed from the store's thread to the loop.

#include <mutex>
#include <utility>
#include <vector>

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

class ReadParts {
 public:
  void put(JobsSlice part) {
    std::lock_guard lock(mutex_);
    parts_.push_back(std::move(part));
  }
  std::vector<JobsSlice> take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(parts_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<JobsSlice> parts_;
};

}  // namespace jobwarden
