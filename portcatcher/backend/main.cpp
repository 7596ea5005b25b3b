// The CUPS backend "pellanor" (device URI pellanor:/Pella): the spooler's side of the port
// monitor. CUPS runs it as root for each job of a printer on our port; all work for the
// printing user runs in a child process that has become that user for good.

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/identity/run_as.h"
#include "platform/msgbox/msgbox.h"
#include "platform/spooler/backend_job.h"
#include "platform/spooler/backend_job_watch.h"
#include "platform/spooler/port_uri.h"
#include "portcatcher/backend/document_run.h"
#include "portcatcher/backend/printing_user.h"
#include "portcatcher/backend/submitter_check.h"
#include "spoolcore/private/monitor_port.h"

namespace {

namespace spooler = platform::spooler;
using spooler::BackendStatus;

// How long the work in the user's name may show no progress (other than waiting for the job's
// data) before it is ended: far beyond any step of a document (the largest copy into the
// spool folder), far below the scheduler's own end of an unresponsive job.
constexpr std::chrono::seconds kStallLimit{120};

int exit_with(BackendStatus status, const std::string& error = "") {
  if (!error.empty()) platform::msgbox::show({"Pellanor", error, platform::msgbox::Icon::Error});
  return static_cast<int>(status);
}

std::string why_work_ended(const spooler::WorkOutcome& outcome, const std::string& user) {
  const std::string work = "The work for the user \"" + user + "\" ";
  const std::string held = ": it was ended and the job is held, so that the printer goes on with other documents.";
  switch (outcome.end) {
    case spooler::WorkEnd::Stopped: return work + "was stopped" + held;
    case spooler::WorkEnd::Stalled:
      return work + "made no progress for " + std::to_string(kStallLimit.count()) + " seconds" + held;
    default: return work + "was ended by signal " + std::to_string(outcome.signal) + "; the job is held.";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    // Device discovery: the one port this backend offers.
    namespace monitor_port = spoolcore::monitor_port;
    const std::string uri = spooler::port_device_uri(monitor_port::kBackendScheme, monitor_port::kPortName);
    std::printf("direct %s \"Unknown\" \"Pellanor Virtual Port\"\n", uri.c_str());
    return 0;
  }
  std::string problem;
  auto job = spooler::backend_job_of(argc, argv, problem);
  if (!job) return exit_with(BackendStatus::Failed, problem);
  if (auto check = portcatcher::backend::check_submitter(*job); check.status != BackendStatus::Ok)
    return exit_with(check.status, check.problem);
  auto user = portcatcher::backend::printing_user(job->user, problem);
  if (!user) return exit_with(BackendStatus::Hold, problem);
  if (std::error_code ec = spooler::take_document_as_input(*job))
    return exit_with(BackendStatus::Hold, "Cannot open the job's data: " + ec.message());

  std::error_code ec;
  auto pulse = spooler::WorkPulse::create(ec);
  if (!pulse) return exit_with(BackendStatus::Hold, "Cannot prepare the job: " + ec.message());
  // CUPS ends a cancelled job's backend with SIGTERM to its process group: the child cleans up
  // and ends, and this process ends it if it does not.
  spooler::catch_termination();
  // Nothing of the registry is opened here: a database open across the fork would confuse the
  // child's own connection to it.
  auto child = platform::identity::start_as(
      *user, [&] { return static_cast<int>(portcatcher::backend::run_document(*job, *pulse)); }, ec);
  if (!child) return exit_with(BackendStatus::Hold, "Cannot work as the user " + user->user_name + ": " + ec.message());
  const auto outcome = spooler::watch_work(*child, *pulse, {kStallLimit});
  if (outcome.end == spooler::WorkEnd::Exited) return outcome.code;
  if (outcome.end == spooler::WorkEnd::Terminated) return exit_with(BackendStatus::Ok);
  return exit_with(BackendStatus::Hold, why_work_ended(outcome, user->user_name));
}
