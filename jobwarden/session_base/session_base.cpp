/*
 * Carries the steps that every protocol session shares around its transfer. preprocess_or_continue
 * either runs a transformation through SpoolerProcesses, whose exit status comes back into
 * Continue, or calls Continue(0) at once. OpenPrintFile then turns that status, a cancel or a
 * missing file into an end through the link, or else opens the file. process_token_ names the
 * running subprocess, and print_file_ is closed by each Complete and each Abort.
 */
#include "jobwarden/session_base/session_base.h"

#include "common/status_messages.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/scheduling/tm_host.h"
#include "jobwarden/scheduling/tm_job.h"
#include "spoolcore/spoolcore_types.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

CSessionBase::CSessionBase(CTmBinding& binding, SessionLink link, SpoolerProcesses* spoolers)
    : binding_(binding), host_(&binding.host()), link_(std::move(link)), spoolers_(spoolers) {}

// Stops any subprocess still running for this session, since its completion callback captures
// this.
CSessionBase::~CSessionBase() { StopSubprocess(); }

SessionHost& CSessionBase::session_host() const { return host_->session_host(); }

void CSessionBase::back_off_host() { session_host().back_off(link_.serial()); }

StatusReporter& CSessionBase::reporter() const { return session_host().reporter(); }

platform::eventloop::EventLoop& CSessionBase::loop() const { return session_host().loop(); }

// Takes the host the session now runs for and clears the flags of any earlier run, so a former
// cancel does not end this one.
void CSessionBase::start_base(CTmBinding&, CTmHost& host) {
  host_ = &host;
  cancel_requested_ = false;
  transformed_ = false;
}

// The file is closed before the link carries the end.
void CSessionBase::Complete(TransferEnd end) {
  ClosePrintFile();
  link_.Complete(end);
}

void CSessionBase::Abort() {
  reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kConnectionWasAborted);
  // This uses give_up, not stop. Clearing the token leaves nothing for StopSubprocess or the
  // destructor to act on.
  if (process_token_ && spoolers_) spoolers_->give_up(*process_token_);
  process_token_.reset();
  ClosePrintFile();
}

// Takes effect at the next print-file step; a transfer under way goes on to its end.
void CSessionBase::Cancel() {
  reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kCancelationRequested);
  cancel_requested_ = true;
}

std::uint32_t CSessionBase::HasTransformations() {
  // Read with the job's record on the store thread: the loop does not wait for the library.
  if (const std::optional<std::uint32_t> known = binding_.job().transformation_count()) return *known;
  // Falls back to asking the store by job id. When both give nothing, a warning is reported and 0
  // sends the job on untransformed.
  if (const std::optional<std::uint32_t> count = reporter().store().transformation_count(binding_.JobId()))
    return *count;
  reporter().ReportWarning(0, 0, msg::kHasTransformationsFailed);
  return 0;
}

void CSessionBase::StartSubprocess() {
  // Set before any early return, so it marks the attempt even when no subprocess runs.
  transformed_ = true;
  CTmJob& job = binding_.job();
  if (job.stop_requested()) {
    Continue(0);  // the print-file step ends the session
    return;
  }
  const std::optional<std::string> folder = installation_folder();
  if (!folder) {
    // Without the installation folder the transformation cannot run: this job fails.
    reporter().ReportWarning(0, 0, msg::kGetBasePathFailed);
    Continue(msg::kAbnormalTermination);
    return;
  }
  std::vector<std::pair<std::string, std::string>> variables{
      {"qsatmDestHandle", std::to_string(host_->token())},
      {"qsatmJobHandle", std::to_string(binding_.JobId())},
      {"qsatmDestName", host_->address()},
      {"qsatmDestIP", host_->resolved_address()},
      {"qsatmDestPort", std::to_string(binding_.port())},
      {"qsatmDestProto", std::to_string(binding_.protocol())},
  };
  std::optional<std::uint32_t> token;
  if (spoolers_)
    token = spoolers_->start(*folder, std::move(variables), [this](std::uint32_t status) { Continue(status); });
  // The token is empty without SpoolerProcesses or when the start fails. The failure status then
  // ends the job through OpenPrintFile.
  if (!token) {
    Continue(msg::kAbnormalTermination);  // nothing would ever answer
    return;
  }
  // Kept only for a started process, so StopSubprocess and Abort act on it.
  process_token_ = token;
}

std::optional<std::string> CSessionBase::installation_folder() {
  // Read once at start; asked here only when that read was not made.
  if (spoolers_ && spoolers_->installation_folder()) return spoolers_->installation_folder();
  // If the store gives nothing here too, StartSubprocess fails the job.
  return reporter().store().installation_folder();
}

void CSessionBase::StopSubprocess() {
  if (process_token_ && spoolers_) spoolers_->stop(*process_token_);
  process_token_.reset();
}

// Returns true only with the file open. Every false return has already completed the session, so
// the caller must not go on.
bool CSessionBase::OpenPrintFile(std::uint32_t status) {
  StopSubprocess();
  CTmJob& job = binding_.job();
  if (cancel_requested_ || job.stop_requested()) {
    // The cancel goes out ahead of the end, so that the host handles it first.
    session_host().cancel_job(job.id());
    Complete(TransferEnd::retry(msg::kGracefullyShutDown));
    // Set after the end is sent, and that end asks for a retry carrying the same code.
    job.set_final_code(msg::kGracefullyShutDown);
    return false;
  }
  if (status != 0) {
    Complete(TransferEnd::fail(status));
    return false;
  }
  if (!print_file_.open(job.print_file())) {
    reporter().ReportFor(*this, StatusCategory::Warning, msg::kPrintFileMissing, job.print_file());
    Complete(TransferEnd::fail(msg::kJobFailedValidation));
    return false;
  }
  reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kPrintFileOpened, job.print_file());
  return true;
}

void CSessionBase::ClosePrintFile() {
  // Every close result is only reported, so a second close does no more than report the file not
  // open.
  switch (print_file_.close()) {
    case PrintFile::CloseResult::NotOpen:
      reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kFileNotOpen);
      return;
    case PrintFile::CloseResult::Closed:
      reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kFileClosed);
      return;
    case PrintFile::CloseResult::Failed:
      reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kFileCloseFailed);
      return;
  }
}

void CSessionBase::preprocess_or_continue() {
  if (HasTransformations() > 0) {
    reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kPreProcessing);
    StartSubprocess();
  } else {
    Continue(0);
  }
}

std::uint64_t CSessionBase::print_file_size_or_fail() {
  // An unknown size counts as 0. The session is then completed and 0 is returned, which the caller
  // must take as the end.
  const std::uint64_t size = print_file().size().value_or(0);
  if (size == 0) {
    reporter().ReportFor(*this, StatusCategory::Warning, msg::kDataFileEmpty);
    Complete(TransferEnd::fail(msg::kJobFailedValidation));
  }
  return size;
}

}  // namespace jobwarden
