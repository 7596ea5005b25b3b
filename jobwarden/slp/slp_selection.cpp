/*
 * Chooses the destination of a job on a dynamic queue. StartSelection reads the published
 * candidates and dispatches the job at once when there is one candidate or nothing is readable.
 * With several candidates, it stores them in the job, reports a prompt and starts a timer watch
 * that prompts again for each new status window. ReadSelection takes the user's answer from the
 * store. ApplySelection then moves a matching binding to the front, or adds a host and destination
 * that become the queue's only one.
 */
#include "jobwarden/slp/slp_selection.h"

#include <algorithm>
#include <cctype>

#include "common/status_messages.h"
#include "jobwarden/scheduling/scheduler.h"
#include "jobwarden/slp/slp_values.h"
#include "platform/text/option_list.h"
#include "spoolcore/private/slp_pick.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore_types.h"

namespace jobwarden::slp {

namespace msg = pellanor::common::msg;
namespace keys = spoolcore::store_keys;
namespace pick = spoolcore::slp_pick;

namespace {

constexpr std::string_view kQueueNameOption = "LPDAN_queue_name";
constexpr std::string_view kDefaultOptions =
    "LPDAN_relax_af_inet=yes;AN_print_banner=no;LPDAN_print_format=postscript;LPDAN_reverse_order=no";

// Several items: a colon and another one after it.
bool holds_several_items(const std::string& text) {
  // A text with two colons anywhere, such as one holding "a:x" and then "b:y", counts as several;
  // "a:x" alone does not.
  const std::size_t colon = text.find(':');
  return colon != std::string::npos && text.find(':', colon + 1) != std::string::npos;
}

// The queue's options without a remote queue name of their own: the first pair of a name
// wins, so one left in would send every pick to that queue.
std::string options_for(const std::string& queue_options, const std::string& remote_queue) {
  // Example: queue options "X=1;LPDAN_queue_name=old" with remote queue "q" give
  // "X=1;LPDAN_queue_name=q"; when no item is left, kDefaultOptions are used before the name is
  // appended.
  std::string out;
  for (const std::string_view item : platform::text::split_items(queue_options)) {
    const std::optional<platform::text::Option> option = platform::text::split_option(item);
    if (item.empty() || (option && option->name == kQueueNameOption)) continue;
    out.append(out.empty() ? "" : ";").append(item);
  }
  if (out.empty()) out = kDefaultOptions;
  return out + ";" + std::string(kQueueNameOption) + "=" + remote_queue;
}

// A binding matches when its queue-name attribute equals the picked queue and its host's
// configured or non-empty resolved address equals the picked host, both compared ignoring case.
bool binding_names(const CTmBinding& binding, const SelectionParts& parts) {
  const CAttributeList::Pair* queue = binding.Attributes().Find(kQueueNameOption);
  if (!queue || !equals_ignoring_case(queue->value, parts.queue)) return false;
  const CTmHost& host = binding.host();
  return equals_ignoring_case(host.address(), parts.host) ||
         (!host.resolved_address().empty() && equals_ignoring_case(host.resolved_address(), parts.host));
}

}  // namespace

StatusReporter& CSlpSelection::reporter() const { return scheduler_->reporter(); }

void CSlpSelection::report(const CTmJob& job, StatusCategory level, std::uint32_t code, const std::string& text) {
  // On the job's behalf: its id even while it has no binding yet, and its first host.
  const std::uint32_t host = job.has_bindings() ? job.bindings().front()->HostId() : 0;
  reporter().ReportStatus(level, code, job.id(), host, text);
}

// True when the job needs no prompt: a single candidate, or an empty published string, which
// leaves the job on its first binding. False when nothing was readable, and the job is then no
// longer dynamic, or when several candidates wait for the user.
bool CSlpSelection::ReadCandidates(CTmJob& job) {
  const Published published = read_published();
  if (!published.key_opened) {
    report(job, StatusCategory::Diagnostic, msg::kSlpKeyNotOpened, std::string(kSlpKeyShown));
    diagnostic(job, "Unable to read SLP key.");
  } else {
    if (!published.destinations) diagnostic(job, "SLP PrintDestinations not read.");
    if (!published.attributes) diagnostic(job, "SLP PrintDestinationsAttrs not read.");
  }
  if (!published.destinations) {
    job.SetDynamicDestination("");
    job.set_dynamic(false);
    return false;
  }
  if (published.destinations->empty()) {
    job.SetDynamicDestination("");
    job.set_dynamic(false);
    diagnostic(job, "SLP Dynamic Destination string is empty.");
    return true;
  }
  job.SetDynamicDestination(*published.destinations);
  job.set_dynamic_attributes(published.attributes.value_or(""));
  if (holds_several_items(*published.destinations)) return false;
  diagnostic(job, "Dispatching single SLP Destination...");
  return true;
}

bool CSlpSelection::StartSelection(CTmJob& job) {
  if (ReadCandidates(job)) {
    // An empty candidate has no colon, so it passes this check and ApplySelection returns the
    // first binding; a refused candidate cancels the job through the store.
    if (auto fault = selection_fault(job.dynamic_destination())) {
      report(job, StatusCategory::Warning, kSelectionNote, "SLP destination refused: " + *fault + ".");
      store_.cancel_job(job.id());
      return false;
    }
    if (ApplySelection(job)) {
      job.set_dynamic(false);
      scheduler_->DispatchJob(job);
    } else {
      // A null binding, meaning no binding and nothing could be added, fails the job.
      fail_without_destination(job);
    }
    return false;
  }
  if (!job.dynamic()) {
    scheduler_->DispatchJob(job);  // the published data is unreadable: the queue's own destinations
    return false;
  }
  // Several candidates: they are stored in the job for the picker, and the job's progress shows
  // that it awaits a destination.
  library_.set_job_dynamic(job.id(), job.dynamic_destination(), job.dynamic_attributes());
  diagnostic(job, "SLP prompting for dest host selection.");
  prompt(job);
  reporter().ReportProgress(job.id(), 0, QSA_PROGRESS_AWAITING_DESTINATION);
  watch_prompt(job);
  return true;
}

void CSlpSelection::prompt(const CTmJob& job) {
  reporter().ReportStatus(StatusCategory::Prompt, QSA_STATUS_DESTINATION_PROMPT, job.id(), 0,
                          std::string("Prompting for dest host selection"));
}

void CSlpSelection::watch_prompt(const CTmJob& job) {
  stop_watch();
  watch_.opened(job.id());
  arm_watch();
}

void CSlpSelection::arm_watch() {
  // Each arming replaces the only owner of the token, so a timer armed earlier finds its weak_ptr
  // expired and does nothing; stop_watch expires it the same way, so only the newest timer runs
  // the check.
  watch_token_ = std::make_shared<int>(0);
  (void)scheduler_->loop().set_timer(kPromptWatchMilliseconds, [this, token = std::weak_ptr<int>(watch_token_)] {
    if (!token.expired()) look_for_new_window();
  });
}

void CSlpSelection::stop_watch() {
  watch_.closed();
  watch_token_.reset();
}

// The prompt is open while its job waits for an answer: neither answered (ReadSelection), nor
// let go or cancelled meanwhile.
void CSlpSelection::look_for_new_window() {
  const CTmJob* job = scheduler_->FindJob(watch_.job());
  if (!job || !job->dynamic() || job->stop_requested()) {
    stop_watch();
    return;
  }
  // new_window counts the window as told, so each new window gets one repeated prompt and is not
  // prompted again on each tick.
  if (watch_.new_window()) {
    diagnostic(*job, "SLP prompting again: the management program started since.");
    prompt(*job);
  }
  arm_watch();
}

void CSlpSelection::fail_without_destination(CTmJob& job) {
  reporter().ReportWarning(job.id(), 0, msg::kNoSlpData);
  reporter().ReportProgress(job.id(), 0, QSA_PROGRESS_FAILED);
  reporter().ReportWarning(job.id(), 0, msg::kNoSlpData);
  reporter().ReportWarning(job.id(), 0, msg::kNoSlpData);
  store_.cancel_job(job.id());
}

SelectionStep::Answer CSlpSelection::ReadSelection(CTmJob& job) {
  // The answer ends the watch only when it watches this job; a watch for another job is kept.
  if (watch_.job() == job.id()) stop_watch();  // answered
  const pick::PickRead values = store_.read_slp_pick(job.id());
  // Any read failure returns ReadError before the pick is looked at, and leaves the job's
  // destination as it was.
  switch (values.failed) {
    case pick::ReadFailure::JobKey: diagnostic(job, "SLP User selection error on open."); return Answer::ReadError;
    case pick::ReadFailure::Outcome:
      diagnostic(job, "SLP User selection error on read Pick.");
      return Answer::ReadError;
    case pick::ReadFailure::Destination:
      diagnostic(job, "SLP User selection error on read Dest.");
      return Answer::ReadError;
    case pick::ReadFailure::None: break;
  }
  if (values.pick.outcome == pick::kPicked) {
    if (auto fault = selection_fault(values.pick.destination)) {
      // It would be spliced into the new destination's options: the job is not sent.
      job.SetDynamicDestination("");
      report(job, StatusCategory::Warning, kSelectionNote, "SLP User selection refused: " + *fault + ".");
      return Answer::Other;
    }
    job.SetDynamicDestination(values.pick.destination);
    diagnostic(job, "SLP User selection was completed.");
    return Answer::Picked;
  }
  // Anything but a valid pick clears the destination, and an empty destination makes
  // ApplySelection fall back on the first binding.
  job.SetDynamicDestination("");
  if (values.pick.outcome == pick::kCancelled) {
    diagnostic(job, "SLP User selection was cancelled.");
    return Answer::Cancelled;
  }
  diagnostic(job, "SLP User selection is unknown/other.");
  return Answer::Other;
}

CTmBinding* CSlpSelection::ApplySelection(CTmJob& job) {
  const std::optional<SelectionParts> parts = split_selection(job.dynamic_destination());
  if (!parts) return job.FirstBinding();
  if (!job.has_bindings()) {
    diagnostic(job, "SLP Dest Post, dest list is empty, adding new.");
    return AddSelectedDestination(job, *parts);
  }
  // The first matching binding wins and is moved to the front; any later match stays where it is.
  for (const auto& binding : job.bindings()) {
    if (!binding_names(*binding, *parts)) continue;
    diagnostic(job, "SLP Dest Post, match found, activating.");
    CTmBinding& found = *binding;
    job.move_to_front(found);
    return &found;
  }
  diagnostic(job, "SLP Dest Post, Adding new after no match.");
  return AddSelectedDestination(job, *parts);
}

CTmBinding* CSlpSelection::AddSelectedDestination(CTmJob& job, const SelectionParts& parts) {
  // Each failing store or library step returns null without a binding; configuration changes made
  // before the failing step stay in place.
  const std::optional<QueueDestinations> queue = store_.read_queue_destinations(job.queue_id());
  if (!queue) return nullptr;
  const std::string& queue_options = queue->options;
  const std::string& listed = queue->listed;

  std::optional<PickedDestination> picked = library_.new_ids();
  if (!picked) return nullptr;
  picked->host = parts.host;
  picked->options = options_for(queue_options, parts.queue);
  // Without its new host and destination stored, the queue keeps the destinations it lists.
  if (!library_.add(*picked)) return nullptr;
  job.set_submitting_host(parts.host);

  // The picked destination becomes the queue's only one; the ones it replaces leave the
  // configuration unless another queue still lists them.
  std::vector<std::uint32_t> replaced = parse_destination_ids(listed);
  // The new id is taken out of the replaced ones so that it is not deleted with them.
  std::erase(replaced, picked->destination_id);
  library_.delete_unshared(job.queue_id(), replaced);
  if (!store_.set_queue_destinations(job.queue_id(), keys::object_key_name(picked->destination_id))) return nullptr;

  // Mirrors what add stored: the picked timeout, port and protocol and the rebuilt options.
  const TmDestData destination{
      picked->destination_id, picked->host_id, parts.host, kPickedHostTimeout, kPickedPort, kPickedProtocol, 1,
      picked->options};
  // The new binding goes to the front, so it is the one ApplySelection returns.
  CTmBinding& binding = job.add_binding(scheduler_->host_for(destination), destination);
  job.move_to_front(binding);
  return &binding;
}

}  // namespace jobwarden::slp
