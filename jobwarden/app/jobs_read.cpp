/*
 * Tracks one read of every pending job: begin resets it, add_part queues each part's records and
 * left-out ids until the last part sets the status, and finish returns that end.
 */
#include "jobwarden/app/jobs_read.h"

namespace jobwarden {

void JobsRead::begin(bool last_look) {
  running_ = true;
  last_look_ = last_look;
  last_look_done_ = false;
  ended_ = false;
  end_ = {};
  released_.clear();
}

void JobsRead::add_part(JobsSlice part) {
  for (TmJobData& job : part.jobs) unbound_.push_back(std::move(job));
  end_.left_out.insert(end_.left_out.end(), part.left_out.begin(), part.left_out.end());
  if (!part.last) return;
  ended_ = true;
  end_.status = part.status;
  end_.pending_unknown = part.pending_unknown;
}

TmJobData JobsRead::take_unbound() {
  TmJobData record = std::move(unbound_.front());
  unbound_.pop_front();
  return record;
}

JobsSlice JobsRead::finish() {
  running_ = false;
  // Only a read begun as a last look marks last_look_done_; last_look_ is cleared either way.
  last_look_done_ = std::exchange(last_look_, false);
  return std::exchange(end_, {});
}

void JobsRead::note_released(std::uint32_t job_id) {
  if (running_) released_.insert(job_id);
}

}  // namespace jobwarden
