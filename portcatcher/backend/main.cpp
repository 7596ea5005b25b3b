// The CUPS backend "pellanor" (device URI pellanor:/Pella): the spooler's side of the port
// monitor. CUPS runs it as root for each job of a printer on our port; all work for the
// printing user runs in a child process that has become that user for good.

#include <cstdio>
#include <string>

#include "platform/identity/run_as.h"
#include "platform/msgbox/msgbox.h"
#include "platform/spooler/backend_job.h"
#include "portcatcher/backend/document_run.h"
#include "portcatcher/backend/printing_user.h"
#include "portcatcher/backend/submitter_check.h"

namespace {

namespace spooler = platform::spooler;
using spooler::BackendStatus;

int exit_with(BackendStatus status, const std::string& error = "") {
  if (!error.empty()) platform::msgbox::show({"Pellanor", error, platform::msgbox::Icon::Error});
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    // Device discovery: the one port this backend offers.
    std::printf("direct pellanor:/Pella \"Unknown\" \"Pellanor Virtual Port\"\n");
    return 0;
  }
  std::string problem;
  auto job = spooler::backend_job_of(argc, argv, problem);
  if (!job) return exit_with(BackendStatus::Failed, problem);
  if (auto check = pellanor_backend::check_submitter(*job); check.status != BackendStatus::Ok)
    return exit_with(check.status, check.problem);
  auto user = pellanor_backend::printing_user(job->user, problem);
  if (!user) return exit_with(BackendStatus::Hold, problem);
  if (std::error_code ec = spooler::take_document_as_input(*job))
    return exit_with(BackendStatus::Hold, "Cannot open the job's data: " + ec.message());

  // CUPS ends a cancelled job's backend with SIGTERM to its process group: the child cleans up
  // and ends, and this process waits for it.
  spooler::catch_termination(/*ignore=*/true);
  std::error_code ec;
  // Nothing of the registry is opened here: a database open across the fork would confuse the
  // child's own connection to it.
  auto result = platform::identity::run_as(
      *user, [&] { return static_cast<int>(pellanor_backend::run_document(*job)); }, ec);
  if (!result) return exit_with(BackendStatus::Hold, "Cannot work as the user " + user->user_name + ": " + ec.message());
  return *result;
}
