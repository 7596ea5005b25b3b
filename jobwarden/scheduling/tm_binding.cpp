/*
 * Gives a binding its status names by asking its job and host, and keeps its retry timing: DueTime
 * joins the job's print time with next_try_, which Backoff, ResetBackoff and Postpone move.
 */
#include "jobwarden/scheduling/tm_binding.h"

#include <algorithm>

#include "jobwarden/scheduling/backoff.h"
#include "jobwarden/scheduling/now.h"
#include "jobwarden/scheduling/tm_host.h"
#include "jobwarden/scheduling/tm_job.h"

namespace jobwarden {

CTmBinding::CTmBinding(CTmJob& job, CTmHost& host, const TmDestData& destination, std::uint32_t copy_count)
    : job_(job),
      host_(host),
      protocol_(destination.protocol),
      port_(destination.port),
      destination_id_(destination.dest_id),
      copy_count_(copy_count) {
  attributes_.Parse(destination.name_value_pairs);
}

std::string CTmBinding::DocumentName() const { return job_.document_name(); }
std::string CTmBinding::HostText() const { return host_.address(); }
std::uint32_t CTmBinding::JobId() const { return job_.id(); }
std::uint32_t CTmBinding::HostId() const { return host_.id(); }

std::int64_t CTmBinding::DueTime() const {
  // With no retry counted, next_try_ is not read, so the binding is due at the print time.
  if (retry_count_ == 0) return job_.print_time();
  return std::max<std::int64_t>(job_.print_time(), next_try_);
}

void CTmBinding::Backoff() {
  // The count before the increment picks the delay, so the first Backoff uses step 0. When no
  // delay comes back, next_try_ stays where it was and the count still grows.
  if (auto delay = binding_retry_delay(retry_count_)) next_try_ = wall_now() + *delay;
  ++retry_count_;
}

void CTmBinding::ResetBackoff() {
  if (retry_count_ == 0) return;
  // Now, joined with the print time in DueTime, makes the binding due at once.
  next_try_ = wall_now();
  retry_count_ = 0;
}

void CTmBinding::Postpone() { next_try_ = wall_now() + kRefusalDelay; }

}  // namespace jobwarden
