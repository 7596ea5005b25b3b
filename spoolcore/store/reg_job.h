#pragma once
// A job: one print file submitted to a queue, with its private spool copy. One key under
// Software\Corvane\Pellanor\Jobs in the user root, named by the job id; beside the fifteen
// values that every save writes, the key holds the status history (Status, StatusAmp) and the
// SLP pick (DynaPick), which others write.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "spoolcore/store/field_table.h"
#include "spoolcore/store/tabled_object.h"

namespace spoolcore {

// The fifteen values of a job, as loaded and saved.
struct JobValues {
  std::string name;  // the document name: the key's default value
  std::uint32_t submit_time = 0;
  std::uint32_t complete_time = 0;
  std::uint32_t print_time = 0;
  std::uint32_t completion_status = 0;  // JobState in the low 12 bits, QSA_JOB_WARNINGS
  std::uint32_t queue_id = 0;
  std::uint32_t host_id = 0;
  std::string user_name;
  std::string host_name;
  std::string file_path;  // the file as the submitter named it
  std::string temp_file;  // the spool copy
  std::string cf_file;
  std::string dyna_dest;
  std::string dyna_dest_attrs;
  // The copies the submitter asked for (a CUPS job's copy count); each is printed as often as
  // the queue's CopyCount says. A job saved without it reads as one.
  std::uint32_t copies = 1;
};

// The values that a status entry may change (and nothing else does after creation).
inline constexpr std::string_view kCompletionStatusValue = "CompletionStatus";
inline constexpr std::string_view kCompleteTimeValue = "CompleteTime";
inline constexpr std::string_view kHostIdValue = "HostID";

// The state part of a CompletionStatus, and whether it is final (Printed, Failed, Cancelled).
inline std::uint32_t job_state_of(std::uint32_t completion_status) { return completion_status & QSA_JOB_STATE_MASK; }
[[nodiscard]] bool is_final_state(std::uint32_t completion_status);

// "Software\Corvane\Pellanor\Jobs\%.8X": the key in which a job's history is kept.
std::string job_key_path(std::uint32_t id);

struct JobKind {
  using Values = JobValues;
  using Record = JobRecord;
  static constexpr ObjectKind kKind = ObjectKind::Job;
  static void settle(JobValues& values) {
    if (values.copies == 0) values.copies = 1;
  }
  // The second record is the task manager's, which takes the job's part from here.
  static const std::array<Field<JobValues, JobRecord, TMJobRecord>, 15> kFields;
};

class RegJob final : public TabledObject<JobKind> {
 public:
  using TabledObject::TabledObject;

  // The texts of the task manager's record, each with its NUL.
  std::uint32_t tm_text_bytes() const { return extra_text_bytes(JobKind::kFields, values()); }
  // The job's part of the task manager's record: its numbers, and its texts packed downward
  // from the cursor.
  void pack_tm_values(TMJobRecord& out, std::byte*& cursor) const {
    out.Id = id();
    pack_extra_fields(JobKind::kFields, values(), out, cursor);
  }
};

}  // namespace spoolcore
