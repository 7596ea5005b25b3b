/*
 * Names the reserved-port sender from the effective user's account name and the machine's host
 * name, each empty when its lookup gives nothing.
 */
#include "jobwarden/lpd/reserved_port_sender.h"

#include "platform/identity/credentials.h"
#include "platform/identity/machine_name.h"
#include "platform/identity/names.h"

namespace jobwarden {

LpdSender reserved_port_sender() {
  LpdSender sender;
  sender.user = platform::identity::user_name(platform::identity::effective_uid()).value_or("");
  sender.host = platform::identity::machine_name().value_or("");
  return sender;
}

}  // namespace jobwarden
