#pragma once
// Unix datagram endpoints in a runtime folder: bound receivers that learn each sender's
// credentials from the kernel, and non-blocking sends to an endpoint by name.

#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>
#include <system_error>

#include <sys/types.h>

#include "platform/files/unique_fd.h"
#include "platform/ipc/runtime_folder.h"

namespace platform::ipc {

// A non-blocking datagram socket bound to `name` in the folder, with sender credentials
// switched on; none (and ec) on failure. An existing file of that name is not touched: bind
// fails with address_in_use.
files::UniqueFd bind_datagram_endpoint(const RuntimeFolder& folder, std::string_view name, std::error_code& ec);

// Sends one datagram to the endpoint `name`. While the endpoint's kernel queue is full it waits
// up to `wait_for_room` for its reader to take one (by default not at all). Errors:
// no_such_process when the endpoint does not exist or nobody is bound to it any more,
// resource_unavailable_try_again when its queue stays full, permission_denied when it may not
// be reached.
std::error_code send_datagram(const RuntimeFolder& folder, std::string_view name, std::span<const std::byte> datagram,
                              std::chrono::milliseconds wait_for_room = std::chrono::milliseconds{0});

// True when a live socket is bound to the endpoint `name`.
bool endpoint_alive(const RuntimeFolder& folder, std::string_view name);

struct ReceivedDatagram {
  std::size_t size = 0;
  pid_t pid = 0;
  uid_t uid = 0;
};

enum class ReceiveStatus { Empty, Dropped, Received };

// Takes the next waiting datagram without blocking. Dropped: it was longer than the buffer,
// came without credentials or from a sender that may not talk to this process (another uid
// that is not root); the caller just asks again.
ReceiveStatus receive_datagram(int fd, std::span<std::byte> buffer, ReceivedDatagram& out);

// A sender's uid that this process accepts: its own effective uid, or root.
bool sender_allowed(uid_t sender);

}  // namespace platform::ipc
