#pragma once
// The destination prompt of dynamic jobs: a job of a dynamic queue takes its destination from
// what the service location client discovered, and asks the user when it found several.

#include <cstdint>

#include "jobwarden/scheduling/tm_job.h"

namespace jobwarden {

class Scheduler;

// The code of the selection's notes: diagnostics and warnings whose text says it all.
inline constexpr std::uint32_t kSelectionNote = 2;

class SelectionStep {
 public:
  enum class Answer { Picked = 0, Cancelled = 1, Other = 2, ReadError = 3 };

  virtual ~SelectionStep() = default;
  // The task manager's scheduler, which the step dispatches jobs through; set once, before
  // the first job.
  virtual void attach(Scheduler&) {}
  // Starts the selection of a dynamic job: dispatches it when it needs no prompt (or fails it),
  // or opens a prompt and answers true; the job then waits for the user's answer.
  [[nodiscard]] virtual bool StartSelection(CTmJob& job) = 0;
  // The answer that the management program stored in the job.
  virtual Answer ReadSelection(CTmJob& job) = 0;
  // Finds or adds the picked destination and puts its binding first; nullptr when none.
  virtual CTmBinding* ApplySelection(CTmJob& job) = 0;
};

}  // namespace jobwarden
