#pragma once
// Names of users and groups, both ways. Nothing when the system does not know the id or name.

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform::identity {

[[nodiscard]] std::optional<std::string> user_name(uid_t uid);
std::optional<uid_t> uid_of_user_name(std::string_view name);

[[nodiscard]] std::optional<std::string> group_name(gid_t gid);
std::optional<gid_t> gid_of_group_name(std::string_view name);

}  // namespace platform::identity
