#pragma once
// Dynamic destinations: a job of a dynamic queue takes its destination from what the SLP
// client service published. One published item is used at once; several are stored in the
// job for the management program's picker, whose answer (in the job's key) is read when the
// task manager is told. The picked item becomes a binding of the job: one it already has for
// that host and remote queue, or a new host and destination that replace the queue's own.

#include <cstdint>
#include <string>

#include "jobwarden/slp/selection_step.h"
#include "jobwarden/slp/selection_text.h"
#include "jobwarden/slp/slp_library.h"
#include "jobwarden/status/status_reporter.h"

namespace jobwarden::slp {

class CSlpSelection final : public SelectionStep {
 public:
  explicit CSlpSelection(JobStore& store) : store_(store), library_(store) {}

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

  JobStore& store_;
  SlpLibrary library_;
  Scheduler* scheduler_ = nullptr;
};

}  // namespace jobwarden::slp
