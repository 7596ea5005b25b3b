#pragma once
// Dynamic destinations: a job of a dynamic queue takes its destination from what the SLP
// client service published. One published item is used at once; several are stored in the
// job for the management program's picker, whose answer (in the job's key) is read when the
// task manager is told. The picked item becomes a binding of the job: one it already has for
// that host and remote queue, or a new host and destination that replace the queue's own.
// While a prompt is open, a management program that starts (again) is prompted too.

#include <cstdint>
#include <memory>
#include <string>

#include "jobwarden/slp/prompt_watch.h"
#include "jobwarden/slp/selection_step.h"
#include "jobwarden/slp/selection_text.h"
#include "jobwarden/slp/slp_library.h"
#include "jobwarden/status/status_reporter.h"

namespace jobwarden::slp {

class CSlpSelection final : public SelectionStep {
 public:
  explicit CSlpSelection(JobStore& store, PromptWatch watch = PromptWatch())
      : store_(store), library_(store), watch_(std::move(watch)) {}

  void attach(Scheduler& scheduler) override { scheduler_ = &scheduler; }
  [[nodiscard]] bool StartSelection(CTmJob& job) override;
  Answer ReadSelection(CTmJob& job) override;
  CTmBinding* ApplySelection(CTmJob& job) override;

  // True when the published text is one item or empty (no prompt is needed); false when it
  // holds several items, or could not be read (the job is then no longer dynamic).
  [[nodiscard]] bool ReadCandidates(CTmJob& job);
  CTmBinding* AddSelectedDestination(CTmJob& job, const SelectionParts& parts);

 private:
  void report(const CTmJob& job, StatusCategory level, std::uint32_t code, const std::string& text);
  void diagnostic(const CTmJob& job, const std::string& text) {
    report(job, StatusCategory::Diagnostic, kSelectionNote, text);
  }
  void fail_without_destination(CTmJob& job);
  StatusReporter& reporter() const;
  // The prompt's entry, which the library broadcasts to the management programs.
  void prompt(const CTmJob& job);
  void watch_prompt(const CTmJob& job);
  void arm_watch();
  void look_for_new_window();
  void stop_watch();

  JobStore& store_;
  SlpLibrary library_;
  Scheduler* scheduler_ = nullptr;
  PromptWatch watch_;
  // Held by the watch's armed timer: a timer armed for an earlier prompt, or before this step
  // ends, finds it gone and does nothing.
  std::shared_ptr<int> watch_token_;
};

}  // namespace jobwarden::slp
