#pragma once
// Whose document a job is: the user CUPS recorded for it (the printer's policy makes CUPS
// check it against the client's peer credentials). A document of root is the system's own:
// it belongs to the user of the active graphical session, or to nobody.

#include <optional>
#include <string>

#include "platform/identity/credentials.h"

namespace portcatcher::backend {

// The user's credentials, or nothing and the text of an "ERROR:" line.
[[nodiscard]] std::optional<platform::identity::Credentials> printing_user(const std::string& cups_user,
                                                                           std::string& problem);

}  // namespace portcatcher::backend
