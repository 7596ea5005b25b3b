#include "jobwarden/lpd/lpd_session.h"

#include <cctype>
#include <charconv>

#include "common/status_messages.h"
#include "jobwarden/lpd/lpd_commands.h"
#include "jobwarden/lpd/lpd_job_numbers.h"
#include "jobwarden/lpd/lpd_step_goal.h"
#include "jobwarden/lpd/reserved_port_sender.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/scheduling/tm_host.h"
#include "jobwarden/scheduling/tm_job.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

std::optional<std::uint32_t> decimal(const CAttributeList::Pair* pair) {
  if (!pair) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = pair->value.data() + pair->value.size();
  if (std::from_chars(pair->value.data(), end, value).ec != std::errc()) return 0;
  return value;
}

}  // namespace

CLpdSession::CLpdSession(CTmBinding& binding, SessionLink link, SpoolerProcesses* spoolers, ReservedPortTurn& ports,
                         LpdJobNumberPool& job_numbers)
    : CSessionBase(binding, std::move(link), spoolers),
      job_numbers_(job_numbers),
      reports_{reporter(), *this},
      connection_(std::make_unique<CLpdConnection>(loop(), *this, ports)) {
  if (std::optional<std::string> number = job_numbers_.ready(reporter().store())) {
    job_number_ = *number;
    job_number_taken_ = true;
  }
  if (is_no("LPDAN_relax_af_inet")) connection_->set_relaxed(false);
}

CLpdSession::~CLpdSession() = default;

bool CLpdSession::is_no(const char* attribute) const { return binding().Attributes().value_is(attribute, "no"); }

bool CLpdSession::Start(CTmBinding& binding, CTmHost& host) {
  start_base(binding, host);
  if (job_number_taken_) return go_on();
  // The store takes it where it writes the hive; the loop serves the other sessions meanwhile.
  awaiting_job_number_ = true;
  job_numbers_.ask(reporter().store(), [link = link()](const std::optional<std::string>& number) {
    std::uint32_t value = 0;
    if (number) std::from_chars(number->data(), number->data() + number->size(), value);
    link.job_number_taken(value);
  });
  return true;
}

void CLpdSession::job_number_taken(std::uint32_t number) {
  // An abort while the number was asked for ended the session already.
  if (!awaiting_job_number_) return;
  awaiting_job_number_ = false;
  if (number == 0 || number > 999) {
    // Without the user's product key no job number can be given: this attempt fails and the
    // binding is tried again later.
    reporter().ReportProgress(0, 0, QSA_PROGRESS_FAILED);
    Complete(TransferEnd::retry(msg::kSocketGoalFailed));
    return;
  }
  job_number_ = lpd_job_number_text(1000 + number);
  job_number_taken_ = true;
  (void)go_on();  // a failure has ended the session inside
}

bool CLpdSession::go_on() {
  if (!prepare()) {
    Complete(TransferEnd::fail(msg::kJobFailedValidation));
    return false;
  }
  preprocess_or_continue();
  return true;
}

bool CLpdSession::prepare() {
  const CAttributeList& attributes = binding().Attributes();
  reverse_order_ = attributes.value_is("LPDAN_reverse_order", "yes");
  if (auto base = decimal(attributes.Find("LPDAN_local_base"))) local_base_ = *base;
  if (auto ceil = decimal(attributes.Find("LPDAN_local_ceil"))) local_ceil_ = *ceil;
  remote_port_ = binding().port();

  const CTmJob& job = binding().job();
  LpdSender sender{job.user_name(), job.submitting_host()};
  if (!connection_->relaxed()) {
    // A server trusts a reserved port: no text of the user's own reaches it from there.
    if (!job.control_file().empty()) {
      reporter().ReportFor(*this, StatusCategory::Warning, msg::kPresetControlFileOnReservedPort);
      return false;
    }
    sender = reserved_port_sender();
  }
  sender_host_ = sender.host;
  const ControlFileJob input{sender.user, sender.host, job.document_name(), job.control_file(), binding().copy_count(),
                             attributes,  job_number_};
  const bool built = control_file_.BuildControlFile(
      input, [this](StatusCategory level, std::uint32_t code, const std::optional<std::string>& text) {
        reporter().ReportFor(*this, level, code, text);
      });
  if (!built) return false;
  const CAttributeList::Pair* queue = attributes.Find("LPDAN_queue_name");
  if (!queue || queue->value.empty()) {
    reporter().ReportFor(*this, StatusCategory::Warning, msg::kNoLpdQueue);
    return false;
  }
  receive_job_ = lpd::receive_job(queue->value);
  control_subcommand_ = lpd::control_file_subcommand(control_file_.text().size(), job_number_, sender_host_);
  return true;
}

bool CLpdSession::Continue(std::uint32_t status) {
  if (!OpenPrintFile(status)) return false;
  connection_->set_local_range(local_base_, local_ceil_);
  connection_->set_remote_port(remote_port_ != 0 ? remote_port_ : CLpdConnection::kDefaultPort);
  const std::uint64_t size = print_file_size_or_fail();
  if (size == 0) return false;
  connection_->set_goal(build_steps(size));
  reporter().ReportFor(*this, StatusCategory::Diagnostic, msg::kSendingReceiveJob);
  connected_ = true;
  // A failure to start the connect completes the session; the pending connect does nothing.
  if (const int result = connection_->StartConnect(); result != 0) connection_->OnStatus(result);
  return true;
}

std::unique_ptr<CGoal> CLpdSession::build_steps(std::uint64_t print_file_size) {
  const std::string& host = sender_host_;
  auto step = [this](std::optional<FileSource> file, std::string text, std::uint16_t message_id) {
    return std::make_unique<CLpdStepGoal>(std::move(file), std::move(text), message_id, reports_, &late_acks_);
  };
  late_acks_ = {};
  auto receive_job =
      step(std::nullopt, receive_job_, reverse_order_ ? msg::kSendingDataSubcommand : msg::kSendingControlSubcommand);
  auto control_subcommand = step(std::nullopt, control_subcommand_, msg::kSendingControlFile);
  auto control_file = step(std::nullopt, control_file_.text(), reverse_order_ ? 0 : msg::kSendingDataSubcommand);
  control_file->SendZeroByte();
  if (is_no("LPDAN_ctl_file_ack")) control_file->NoAck();
  auto data_subcommand =
      step(std::nullopt, lpd::data_file_subcommand(print_file_size, job_number_, host), msg::kSendingDataFile);
  auto data_file = step(FileSource(&print_file(), print_file_size, &reports_, !print_file_transformed()), std::string(),
                        reverse_order_ ? msg::kSendingControlSubcommand : 0);
  data_file->SendZeroByte();
  if (is_no("LPDAN_data_file_ack")) data_file->NoAck();
  CLpdStepGoal& last = *(reverse_order_ ? control_file : data_file);
  last.set_last();
  // The job becomes the server's with the zero byte after the last file: it waits while the
  // host's last delivered job is not yet stored.
  last.hold_zero_byte([this] {
    delivery_end_held_ = !Host().delivery_may_end();
    return delivery_end_held_;
  });
  last.when_written([this] { job_written_ = true; });

  auto steps = std::make_unique<CGoalSequence>();
  steps->append(std::move(receive_job));
  if (reverse_order_) {
    steps->append(std::move(data_subcommand));
    steps->append(std::move(data_file));
  }
  steps->append(std::move(control_subcommand));
  steps->append(std::move(control_file));
  if (!reverse_order_) {
    steps->append(std::move(data_subcommand));
    steps->append(std::move(data_file));
  }
  return steps;
}

void CLpdSession::delivery_may_end() {
  if (!delivery_end_held_) return;
  delivery_end_held_ = false;
  connection_->send_again();
}

void CLpdSession::Complete(TransferEnd end) {
  if (end.next == TransferEnd::Next::Fail && connected_ && binding().job().take_renaming()) {
    job_numbers_.jump();
    end = TransferEnd::retry(end.message);
  }
  CSessionBase::Complete(end);
}

// A job not yet written whole is given up at once: the reset makes the server discard what it
// has, and a server that stays silent no longer holds the session, the job and its host until
// the time-out. A job written whole goes on to the server's answer. Before the conversation the
// cancel takes effect where the print file would be opened.
void CLpdSession::Cancel() {
  CSessionBase::Cancel();
  if (!connection_->has_goal() || !connection_->is_open() || job_written_) return;
  connection_->stop();
  Complete(TransferEnd::retry(msg::kGracefullyShutDown));
}

void CLpdSession::Abort() {
  awaiting_job_number_ = false;
  connection_->Abort();
  CSessionBase::Abort();
}

}  // namespace jobwarden
