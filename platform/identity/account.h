#pragma once
// A user's entry in the account database (passwd).

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform::identity {

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
  std::string shell;
};

[[nodiscard]] std::optional<Account> account_of_uid(uid_t uid);
std::optional<Account> account_of_name(std::string_view name);

}  // namespace platform::identity
