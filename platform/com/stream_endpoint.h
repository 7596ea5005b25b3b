#pragma once
// Unix stream endpoints in the user's runtime folder, for the local server: a listener per
// published class, and connections that carry one object's calls. Both sides check the other's
// credentials: only processes of the same user talk to each other, whatever the folder allows.

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files/unique_fd.h"
#include "platform/ipc/runtime_folder.h"

namespace platform::com {

// A non-blocking listener bound to `name`. An endpoint file left by a dead server is replaced;
// the caller must hold the class's instance lock, so no live server's file is ever touched.
files::UniqueFd listen_stream(const ipc::RuntimeFolder& folder, std::string_view name, std::error_code& ec);

// Removes the endpoint's name, so that no new client finds it; those already queued stay.
void unlink_stream(const ipc::RuntimeFolder& folder, std::string_view name);

// Takes one waiting connection without blocking (non-blocking, close-on-exec).
// resource_unavailable_try_again when none waits; permission_denied for a peer of another
// user, whose connection is closed at once (the caller asks again).
files::UniqueFd accept_stream(int listener, std::error_code& ec);

// Connects to `name` (blocking socket). connection_refused when nobody listens there (also
// when the name does not exist); permission_denied when the listener is another user's.
files::UniqueFd connect_stream(const ipc::RuntimeFolder& folder, std::string_view name, std::error_code& ec);

// Blocking helpers for the client side. A negative timeout waits for ever. Errors:
// timed_out, connection_reset (the peer closed), or the system's error.
[[nodiscard]] std::error_code write_all(int fd, std::string_view data);
std::error_code read_some(int fd, std::span<char> buffer, std::size_t& got, std::chrono::milliseconds timeout);

}  // namespace platform::com
