#pragma once
// Who answers when the scheduler asks the calling user for a password (a change that needs
// more rights than the user's own). Without a prompt the request goes without a password,
// and the scheduler refuses what the user may not do.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::spooler {

// `prompt` is the scheduler's question; the answer is the password, or nothing to give up.
using PasswordPrompt = std::function<std::optional<std::string>(std::string_view prompt)>;

// For the calling thread's requests; an empty prompt goes back to asking nobody.
void set_password_prompt(PasswordPrompt prompt);

}  // namespace platform::spooler
