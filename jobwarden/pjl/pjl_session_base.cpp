/*
 * Reads what a PJL session's goal tree needs from the binding's attributes and job, once the print
 * file is open. Continue opens the print file first and fills job_ only when that succeeds, so
 * pjl_job holds the job's values only after Continue returned true. Printer messages go to the
 * reporter as Information entries.
 */
#include "jobwarden/pjl/pjl_session_base.h"

#include <cstdlib>

#include "common/peer_text.h"
#include "common/status_messages.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/scheduling/tm_job.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

// Returns the attribute's value, or fallback when the attribute is absent; a present but empty
// value stays empty.
std::string value_of(const CAttributeList& attributes, const char* name, std::string fallback = {}) {
  const CAttributeList::Pair* pair = attributes.Find(name);
  return pair ? pair->value : fallback;
}
}  // namespace

bool CPjlSessionBase::Start(CTmBinding& binding, CTmHost& host) {
  start_base(binding, host);
  preprocess_or_continue();
  return true;
}

bool CPjlSessionBase::Continue(std::uint32_t status) {
  if (!OpenPrintFile(status)) return false;
  read_job();
  return true;
}

void CPjlSessionBase::read_job() {
  const CAttributeList& attributes = binding().Attributes();
  const CTmJob& job = binding().job();
  job_.options = pjl::status_options_of(attributes);
  const std::time_t now = std::time(nullptr);
  // The generator is never seeded; its numbers are kept to 0..32767.
  job_.name = pjl::MakePjlJobName(job.document_name(), now, std::rand() & 0x7FFF);
  job_.opmsg = pjl::pjl_command_value(value_of(attributes, "JDAN_opmsg"));
  job_.personality = pjl::pjl_command_value(value_of(attributes, "JDAN_personality"));
  // A personality of auto, in any letter case, becomes empty, so the job part sends the bare UEL
  // instead of ENTER LANGUAGE.
  if (equals_ignoring_case(job_.personality, "auto")) job_.personality.clear();
  job_.banner.clear();
  // The banner's user and class fall back to the job's user name and submitting host. Its date
  // uses the same now as the job name.
  if (attributes.value_is("AN_print_banner", "yes")) {
    job_.banner =
        pjl::banner_page({value_of(attributes, "AN_banner_user", job.user_name()),
                          value_of(attributes, "AN_banner_class", job.submitting_host()), pjl::utc_text(now)});
  }
}

void CPjlSessionBase::report_printer_message(const std::string& message) {
  reporter().ReportFor(*this, StatusCategory::Information, msg::kPrinterStatus,
                       pellanor::common::storable_peer_text(message));
}

}  // namespace jobwarden
