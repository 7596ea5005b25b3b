#pragma once
// The rows of the job list for one queue, newest first, as the status window shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deskpane/cache/local_time.h"
#include "deskpane/cache/object_manager.h"

namespace deskpane {

struct JobRow {
  std::uint32_t job_id = 0;
  std::string caption;  // the document name, else the file path
  std::string shown;    // what the Name column shows: the caption's last part when it is a path
  std::uint32_t submit_seconds = 0;
  std::string status;  // the state word
  LocalDateTime started;
  LocalDateTime scheduled;
  std::optional<LocalDateTime> completed;  // Printed jobs only
  std::optional<std::string> destination;  // Printed jobs with a known host only
  int image = 0;
  bool finished = false;  // Printed, Failed or Cancelled: a cancel cannot change it
  bool operator==(const JobRow&) const = default;
};

// The columns of the job list, in their first order on screen.
enum JobColumn {
  kNameColumn,
  kStatusColumn,
  kStartedColumn,
  kScheduledColumn,
  kCompletedColumn,
  kDestinationColumn,
  kJobColumnCount
};

// The order of the list: by one column, up or down. Rows equal in that column follow their
// submission (then their ids), so that every order is total; newest submission first is the
// default.
struct JobOrder {
  int column = kStartedColumn;
  bool ascending = false;
  bool operator==(const JobOrder&) const = default;
};
[[nodiscard]] bool comes_before(const JobRow& a, const JobRow& b, const JobOrder& order);

// The "Status" word of a CompletionStatus, and its image index.
std::string job_state_word(std::uint32_t completion_status);
int job_state_image(std::uint32_t completion_status);

// The jobs of `queue`, newest submission first (jobs of one second in reverse enumeration
// order): job ids are not handed out in time order. A Printed job without a host gets the host
// of the queue's first destination (stored in the cache's job).
std::vector<JobRow> job_rows(TcvnObjectMgr& cache, std::uint32_t queue);
// The row of one job of `queue`, as job_rows makes it.
JobRow job_row(TcvnObjectMgr& cache, TcvnJob& job, std::uint32_t queue);

// The last submitted job of all queues; null without jobs.
const TcvnJob* newest_job(const TcvnObjectMgr& cache);

}  // namespace deskpane
