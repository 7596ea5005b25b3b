/*
 * Turns the user CUPS recorded into credentials. A local-system user is replaced by the active
 * session's user. Each failure sets problem and returns nothing.
 */
#include "portcatcher/backend/printing_user.h"

#include "platform/identity/active_session.h"
#include "platform/identity/local_system.h"
#include "platform/identity/names.h"

namespace portcatcher::backend {

namespace identity = platform::identity;

std::optional<identity::Credentials> printing_user(const std::string& cups_user, std::string& problem) {
  auto uid = identity::uid_of_user_name(cups_user);
  if (!uid) {
    problem = "The user \"" + cups_user + "\" is not known on this computer; the job is held.";
    return std::nullopt;
  }
  // Example: a job recorded for the system account becomes the desktop user's; when no session is
  // active, or its user is itself the system account, the problem says the job is held.
  if (identity::is_local_system(*uid)) {
    uid = identity::active_session_uid();
    if (!uid || identity::is_local_system(*uid)) {
      problem =
          "The document comes from the system account and nobody is logged in at the desktop to own it; "
          "the job is held.";
      return std::nullopt;
    }
  }
  std::error_code ec;
  auto credentials = identity::credentials_of_uid(*uid, ec);
  // The lookup's result is returned as it is, so problem is set exactly when it is empty.
  if (!credentials) problem = "The user of the job cannot be looked up (" + ec.message() + "); the job is held.";
  return credentials;
}

}  // namespace portcatcher::backend
