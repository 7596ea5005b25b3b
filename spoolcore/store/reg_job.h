#pragma once
// A job: one print file submitted to a queue, with its private spool copy. One key under
// Software\Corvane\Pellanor\Jobs in the user root, named by the job id; beside the fourteen
// values that every save writes, the key holds the status history (Status, StatusAmp) and the
// SLP pick (DynaPick), which others write.

#include <cstdint>
#include <string>
#include <string_view>

#include "spoolcore/store/reg_object.h"

namespace spoolcore {

// The fourteen values of a job, as loaded and saved.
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
};

// The state part of a CompletionStatus, and whether it is final (Printed, Failed, Cancelled).
inline std::uint32_t job_state_of(std::uint32_t completion_status) { return completion_status & QSA_JOB_STATE_MASK; }
bool is_final_state(std::uint32_t completion_status);

// "Software\Corvane\Pellanor\Jobs\%.8X": the key in which a job's history is kept.
std::string job_key_path(std::uint32_t id);

class RegJob final : public RegObject {
 public:
  // Loaded from the key of that name below the Jobs key.
  RegJob(const platform::registry::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version);
  // A new job, named by its id.
  RegJob(std::uint32_t id, JobValues values, std::uint32_t interface_version);

  bool load_from(const platform::registry::RegKey& kind_key) override;
  // Creates the key when missing and writes the fourteen values.
  bool save() override;
  bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override;
  std::uint32_t packed_size() const override;
  std::uint32_t record_size() const override;

  // Reads or writes the fourteen values of an open job key; each write is tried even after
  // one failed. True when all succeeded.
  bool read_values(const platform::registry::RegKey& key);
  bool write_values(const platform::registry::RegKey& key) const;

  // The seven texts of the task manager's record: Name, UserName, HostName, TempFile, CFFile,
  // DynaDest, DynaDestAttrs, each with its NUL.
  std::uint32_t tm_text_bytes() const;

  const JobValues& values() const { return values_; }
  JobValues& values() { return values_; }

 private:
  std::uint32_t string_bytes() const;

  JobValues values_;
};

}  // namespace spoolcore
