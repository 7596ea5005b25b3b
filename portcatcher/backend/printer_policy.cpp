/*
 * Asks the CUPS scheduler for its printers and checks that the job's queue uses kPrinterPolicy. It
 * returns an empty string when it does, and otherwise text naming the policy in use or the missing
 * printer.
 */
#include "portcatcher/backend/printer_policy.h"

#include "platform/spooler/cups_spooler.h"

namespace pellanor_backend {

std::string why_submitter_unchecked(const platform::spooler::BackendJob& job) {
  std::error_code ec;
  const auto printers = platform::spooler::CupsSpooler().printers(ec);
  // A failed query is reported as a problem, never taken as a pass.
  if (ec) return "Cannot ask the scheduler for the policy of the printer \"" + job.queue + "\": " + ec.message();
  for (const auto& printer : printers) {
    // The first printer with a matching queue decides; a queue the scheduler does not list falls
    // through to the last message.
    if (printer.queue != job.queue) continue;
    if (printer.op_policy == kPrinterPolicy) return {};
    return "The printer \"" + job.queue + "\" does not use the CUPS policy \"" + kPrinterPolicy + "\" (it uses \"" +
           printer.op_policy + "\"), so the user \"" + job.user +
           "\" may not be who printed the document. An administrator sets it with: lpadmin -p " + job.queue +
           " -o printer-op-policy=" + kPrinterPolicy + ", then releases the job.";
  }
  return "The scheduler does not know the printer \"" + job.queue + "\".";
}

}  // namespace pellanor_backend
