/*
 * Decides whether the job's user is proven by what the scheduler recorded. It looks up the job's
 * destination. It cancels the job when that destination takes the user from clients, or when
 * AUTH_USERNAME is missing or differs from the job's user. It holds the job only when the
 * scheduler cannot be asked; otherwise it returns Ok with no problem. Each message gives the
 * administrator's lpadmin command or tells the user to print again.
 */
#include "portcatcher/backend/submitter_check.h"

#include "platform/spooler/backend_job_destination.h"

namespace portcatcher::backend {

namespace spooler = platform::spooler;
using spooler::BackendStatus;

namespace {

std::string kind_and_name(const spooler::JobDestination& destination) {
  return std::string(destination.is_class ? "class" : "printer") + " \"" + destination.name + "\"";
}

// The scheduler hands a client's own "auth-info" on as the authenticated user when the
// destination asks for one: then AUTH_USERNAME proves nothing.
bool takes_user_from_client(const spooler::JobDestination& destination) {
  // Any value other than "none" lets a client name the user; an empty list counts as none.
  for (const auto& value : destination.auth_info_required)
    if (value != "none") return true;
  return false;
}

SubmitterCheck cancelled(const std::string& text) { return {BackendStatus::Cancel, text}; }

std::string unproven_text(const spooler::BackendJob& job, const spooler::JobDestination& destination) {
  const std::string whose =
      "so the document may not be \"" + job.user + "\"'s: it cannot go into any user's queue and is cancelled. ";
  // A wrong policy is named with its lpadmin command. Otherwise the policy is set now, so the job
  // was taken before that or printed anew, and only printing again helps.
  if (destination.op_policy != kPrinterPolicy)
    return "The " + kind_and_name(destination) + " does not use the CUPS policy \"" + kPrinterPolicy +
           "\" (it uses \"" + destination.op_policy +
           "\"): the scheduler took the job without checking who printed it, " + whose +
           "An administrator sets the policy with: lpadmin -p " + destination.name +
           " -o printer-op-policy=" + kPrinterPolicy + "; then print the document again.";
  return "The scheduler took the job without checking who printed it (before the " + kind_and_name(destination) +
         " used the CUPS policy \"" + kPrinterPolicy + "\", or it is a finished job printed anew), " + whose +
         "Print the document again.";
}

}  // namespace

SubmitterCheck check_submitter(const spooler::BackendJob& job) {
  std::error_code ec;
  auto destination = spooler::job_destination(job, ec);
  // An unreachable scheduler proves nothing either way, so this case is held rather than
  // cancelled.
  if (!destination)
    return {BackendStatus::Hold,
            "Cannot ask the scheduler about the " +
                std::string(job.job_class.empty() ? "printer \"" + job.queue : "class \"" + job.job_class) +
                "\": " + ec.message() + "; the job is held."};
  // This comes before the user comparison: with the user taken from the client, even a matching
  // AUTH_USERNAME proves nothing.
  if (takes_user_from_client(*destination))
    return cancelled("The " + kind_and_name(*destination) +
                     " asks clients for the user to hand on (auth-info-required), so a client may name any user: "
                     "the document cannot go into any user's queue and is cancelled. An administrator sets it back "
                     "with: lpadmin -p " +
                     destination->name + " -o auth-info-required=none; then print the document again.");
  // An empty authenticated user fails on its own, so two empty names never count as a match.
  if (job.authenticated_user.empty() || job.authenticated_user != job.user)
    return cancelled(unproven_text(job, *destination));
  // The default SubmitterCheck: status Ok and an empty problem.
  return {};
}

}  // namespace portcatcher::backend
