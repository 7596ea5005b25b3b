// The exports that record and read a job's status, and the job actions built on them.

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock/clock.h"
#include "spoolcore/frame/announcements.h"
#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/error_box.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/jobs/job_state.h"
#include "spoolcore/jobs/status_history.h"
#include "spoolcore/private/status_batch.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/object_kinds.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_job.h"
#include "spoolcore/task_manager/task_manager_control.h"
#include "spoolcore/task_manager/task_manager_process.h"

namespace reg = platform::registry;
using namespace spoolcore;

namespace {

// What an entry posts: by its code, the message that tells the programs of the user.
void add_announcements(uint32_t job_id, uint32_t code, std::vector<Announcement>& out) {
  switch (code) {
    case QSA_STATUS_JOB_RELEASED: out.push_back({kUiMessage, UI_NOTE_JOB_RELEASED, job_id}); break;
    case QSA_STATUS_HOST_ACTIVATED: out.push_back({kUiMessage, UI_NOTE_HOST_ACTIVATED, job_id}); break;
    case QSA_STATUS_DESTINATION_PROMPT:
      // The picker answers the task manager's main thread, so it learns the thread first.
      out.push_back({kSlpUiMessage, SLP_NOTE_TM_THREAD, process_state().task_manager_thread});
      out.push_back({kSlpUiMessage, SLP_NOTE_PICK_REQUEST, job_id});
      break;
    default: out.push_back({kUiMessage, UI_NOTE_JOB_STATUS, job_id}); break;
  }
}

// The announcements of a run of entries. "Job status changed" only makes its receivers read
// the job again, which they do once it is stored whatever the number of entries: one per job
// is posted, where its first entry stood. Every other announcement is counted or acted on
// by its receivers, so each is posted.
std::vector<Announcement> announcements_of_run(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
  std::vector<Announcement> out;
  std::vector<uint32_t> changed_jobs;
  for (const auto& [job_id, code] : entries) {
    std::vector<Announcement> of_entry;
    add_announcements(job_id, code, of_entry);
    for (const Announcement& announcement : of_entry) {
      const bool job_changed = announcement.message_name == kUiMessage && announcement.wparam == UI_NOTE_JOB_STATUS;
      if (job_changed && std::find(changed_jobs.begin(), changed_jobs.end(), job_id) != changed_jobs.end()) continue;
      if (job_changed) changed_jobs.push_back(job_id);
      out.push_back(announcement);
    }
  }
  return out;
}

// Readers learn of an entry once they can read it: inside a batch, after its commit.
void announce_when_stored(uint32_t job_id, uint32_t code) {
  ProcessState& state = process_state();
  if (state.holding_announcements) {
    state.held_announcements.emplace_back(job_id, code);
    return;
  }
  std::vector<Announcement> announcements;
  add_announcements(job_id, code, announcements);
  broadcast_registered(announcements);
}

}  // namespace

extern "C" {

SPOOLCORE_API ResultCode qsaSetJobStatus(uint32_t job_id, uint32_t extra, StatusCategory category, uint32_t code,
                                         const char* text) {
  if (code == QSA_STATUS_JOB_RELEASED) {
    announce_when_stored(job_id, code);
    return ResultCode::Success;
  }
  ProcessState& state = process_state();
  if (state.holding_announcements) {
    // Written with the run's other entries of the job, before the run commits.
    const auto now = static_cast<std::uint32_t>(platform::clock::system_clock().wall_seconds());
    state.held_entries.push_back({job_id, extra, category, code, std::string(record_text(text)), now});
  } else if (!update_job_state(job_id, extra, category, code, record_text(text))) {
    // A writer that is told Success counts the entry as kept: one that was not written says so.
    return ResultCode::Failure;
  }
  if (!can_register(kUiMessage)) return ResultCode::Success;
  announce_when_stored(job_id, code);
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaSetJobStatusesTogether(void (*writes)(void* context), void* context) {
  if (!writes) return ResultCode::Success;
  ProcessState& state = process_state();
  // The transaction of each entry joins this one.
  reg::RegKey jobs;
  std::optional<reg::Transaction> transaction;
  if (object_store() && !state.holding_announcements &&
      open_user_key(kind_key_path(*kind_info(ObjectKind::Job)), reg::Access::All, jobs) == reg::Status::Ok)
    transaction.emplace(jobs);
  if (!transaction || transaction->status() != reg::Status::Ok) {
    writes(context);  // each entry stored, and announced, on its own
    return ResultCode::Success;
  }
  state.holding_announcements = true;
  writes(context);
  state.holding_announcements = false;
  const std::vector<StatusEntry> entries = std::move(state.held_entries);
  state.held_entries.clear();
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> held = std::move(state.held_announcements);
  state.held_announcements.clear();
  // One entry that cannot be written fails the run: nothing of it is stored or announced.
  if (!update_job_states(jobs, entries) || transaction->commit() != reg::Status::Ok) return ResultCode::Failure;
  broadcast_registered(announcements_of_run(held));
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaGetJobStatus(uint32_t job_id, void* buffer, uint32_t size, uint32_t* needed,
                                         uint32_t* count) {
  set_out(needed, 0);
  set_out(count, 0);
  reg::RegKey key;
  if (open_user_key(job_key_path(job_id), reg::Access::Read, key) != reg::Status::Ok) return ResultCode::Success;
  // Entries and texts from one view: offsets always match the pool handed out with them.
  auto history = read_status_history(key);
  if (!history) return ResultCode::Success;
  const std::uint64_t size_needed = history->handed_out_size();
  if (size_needed > std::numeric_limits<uint32_t>::max()) return ResultCode::Failure;
  set_out(needed, static_cast<uint32_t>(size_needed));
  if (size_needed == 0) return ResultCode::Success;
  if (!buffer || size < size_needed) return ResultCode::MoreData;
  history->hand_out(static_cast<std::byte*>(buffer));
  set_out(count, static_cast<uint32_t>(history->entry_count()));
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaReprintJob(uint32_t job_id, uint32_t host_id) {
  qsaSetJobStatus(job_id, host_id, StatusCategory::Reset, 0, "");
  if (!can_register(kTmMessage)) return ResultCode::Failure;
  wake_task_manager(false);
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaCancelJob(uint32_t job_id) {
  if (!can_register(kTmMessage)) return ResultCode::Failure;
  qsaSetJobStatus(job_id, 0, StatusCategory::Progress, static_cast<uint32_t>(ProgressCode::Cancelled), nullptr);
  // Any process of the user reaches the task manager's queue; when none runs there is
  // nobody to tell. One that runs but cannot be told would go on with the job: say so.
  if (!post_to_task_manager(TM_CMD_CANCEL_JOB, job_id) && running_task_manager())
    show_error_box("PostThreadMessage", ESRCH);
  return ResultCode::Success;
}

SPOOLCORE_API ResultCode qsaDoTxformations(uint32_t /*ignored*/, uint32_t job_id) {
  qsaSetJobStatus(job_id, 0, StatusCategory::Information, 1, "");
  return ResultCode::Success;
}

}  // extern "C"
