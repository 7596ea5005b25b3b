#pragma once
// The user of the active graphical session: the one at the machine's screen, as the login
// manager (logind) records it for the first seat. Nothing when nobody is logged in there or the
// machine runs no login manager.

#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace platform::identity {

inline const std::filesystem::path kFirstSeatState = "/run/systemd/seats/seat0";

// `seat_state` is the login manager's state file of the seat ("ACTIVE_UID=<uid>" among its
// lines); tests may name another.
[[nodiscard]] std::optional<uid_t> active_session_uid(const std::filesystem::path& seat_state = kFirstSeatState);

}  // namespace platform::identity
