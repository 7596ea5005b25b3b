#pragma once
// A user's runtime folder, opened and checked: it must be a real folder (not a link), owned by
// that user and closed to group and others (mode 0700). Every endpoint of platform::ipc (message
// queues, window registrations, events, locks) lives in it, so the folder's mode is what keeps
// other users out; receivers check each sender's uid as well. Where it lies is decided in
// runtime_location.h.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include "platform/files/unique_fd.h"

namespace platform::ipc {

class RuntimeFolder {
 public:
  // Opens the runtime folder of `uid`. With `create`, a missing folder (with its name, recorded
  // in the user's hive) is created first; only the folder's own user may create it, and one
  // that somebody else made under that name moves the user to a new name. Errors:
  // permission_denied for a folder of another owner or with group/other access (or a hive
  // this process may not read), no_such_file_or_directory when missing and not created.
  static std::optional<RuntimeFolder> open(uid_t uid, bool create, std::error_code& ec);
  // The same checks on the folder's path alone, without holding it open: for one quick send.
  // Its socket_address() opens the folder only when the full path does not fit an address.
  static std::optional<RuntimeFolder> locate(uid_t uid, std::error_code& ec);

  // The open folder (opened now for a located one; -1 when that fails).
  int fd() const;
  uid_t uid() const { return uid_; }
  const std::string& path() const { return path_; }

  // The socket address of an endpoint in this folder. Where the full path does not fit a
  // socket address, the address goes through this open folder (/proc/self/fd/N/name), so it
  // stays valid only while this object lives. False when even that does not fit.
  bool socket_address(std::string_view name, sockaddr_un& address, socklen_t& length) const;

 private:
  RuntimeFolder(files::UniqueFd fd, uid_t uid, std::string path)
      : fd_(std::move(fd)), uid_(uid), path_(std::move(path)) {}
  mutable files::UniqueFd fd_;
  uid_t uid_ = 0;
  std::string path_;
};

}  // namespace platform::ipc
