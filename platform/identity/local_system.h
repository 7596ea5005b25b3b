#pragma once
// The local system account: root, whose SID text is "S-1-5-18".

#include <string_view>

#include <sys/types.h>

#include "platform/identity/sid.h"

namespace platform::identity {

inline constexpr uid_t kLocalSystemUid = 0;

[[nodiscard]] inline bool is_local_system(uid_t uid) { return uid == kLocalSystemUid; }
inline bool is_local_system_sid(std::string_view sid) { return sid == kLocalSystemSid; }

}  // namespace platform::identity
