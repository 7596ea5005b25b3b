#pragma once
// Where the task manager's read of every pending job stands: whether one runs and why, the
// records that wait to be bound a slice at a time, how the read ended, the jobs let go while it
// ran (a record read before that must not bind them again), and the commands that wait for it.

#include <cstdint>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

#include "jobwarden/library_thread/job_store.h"

namespace jobwarden {

class JobsRead {
 public:
  // True while a read runs or its records wait to be bound.
  [[nodiscard]] bool running() const { return running_; }
  // A read starts; last_look: it is the idle check's last look before the end.
  void begin(bool last_look);
  // A part of the read came from the store's side.
  void add_part(JobsSlice part);
  [[nodiscard]] bool has_unbound() const { return !unbound_.empty(); }
  TmJobData take_unbound();
  // The jobs not bound yet stay pending for the next start.
  void drop_unbound() { unbound_.clear(); }
  // Its last part came.
  [[nodiscard]] bool ended() const { return ended_; }
  // The read is over: how it went, and the pending jobs it left out.
  JobsSlice finish();

  // A job let go while the read runs.
  void note_released(std::uint32_t job_id);
  [[nodiscard]] bool released_during(std::uint32_t job_id) const { return released_.contains(job_id); }
  void forget_released() { released_.clear(); }

  // A command that waits for the read's records to be bound.
  void hold_command(std::uint64_t command, std::uint32_t id) { held_commands_.emplace_back(command, id); }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> take_held_commands() {
    return std::exchange(held_commands_, {});
  }

  // The read under way is the idle check's last look.
  [[nodiscard]] bool last_look() const { return last_look_; }
  // The last look ended, and no read has started nor work come since.
  [[nodiscard]] bool last_look_done() const { return last_look_done_; }
  void forget_last_look() { last_look_done_ = false; }

 private:
  bool running_ = false;
  bool ended_ = false;
  JobsSlice end_;
  std::deque<TmJobData> unbound_;
  std::unordered_set<std::uint32_t> released_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> held_commands_;
  bool last_look_ = false;
  bool last_look_done_ = false;
};

}  // namespace jobwarden
