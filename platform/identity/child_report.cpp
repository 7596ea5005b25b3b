/*
 * Makes a close-on-exec pipe through which the child writes a single int, its errno. For the
 * parent, end of file means the child got past the point where it could fail.
 */
#include "platform/identity/child_report.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace platform::identity {

std::optional<ChildReport> ChildReport::open(std::error_code& ec) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  ec.clear();
  return ChildReport(files::UniqueFd(ends[0]), files::UniqueFd(ends[1]));
}

ChildReport::ChildReport(files::UniqueFd read, files::UniqueFd write)
    : read_(std::move(read)), write_(std::move(write)) {}

int ChildReport::wait_in_parent() {
  // The parent must drop its own write end first, or the read would never see end of file while
  // the parent still holds a writer.
  write_.reset();
  int err = 0;
  ssize_t n;
  do n = ::read(read_.get(), &err, sizeof err);
  while (n < 0 && errno == EINTR);
  read_.reset();
  // Only a full int counts; end of file (n == 0) or a short read gives 0.
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

void report_to_parent(int child_end, int err) { (void)!::write(child_end, &err, sizeof err); }

}  // namespace platform::identity
