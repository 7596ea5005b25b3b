#pragma once
// SID texts of Unix identities. A user with uid U is "S-1-22-1-U", a group with gid G
// is "S-1-22-2-G" and root is the local system account "S-1-5-18". These are the only
// forms accepted wherever a SID text becomes a file name (a user's registry hive).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform::identity {

inline constexpr std::string_view kLocalSystemSid = "S-1-5-18";

std::string sid_of_uid(uid_t uid);
std::string sid_of_gid(gid_t gid);

// The uid that a user SID text names, or nothing for any other text. The text must be
// canonical: decimal digits without leading zeros or signs, and root only as S-1-5-18.
[[nodiscard]] std::optional<uid_t> uid_of_sid(std::string_view sid);
std::optional<gid_t> gid_of_sid(std::string_view sid);

// True when the text may name a user's hive (a canonical user SID).
[[nodiscard]] inline bool is_user_sid(std::string_view sid) { return uid_of_sid(sid).has_value(); }

}  // namespace platform::identity
