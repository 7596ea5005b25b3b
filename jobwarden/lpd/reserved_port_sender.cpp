#include "jobwarden/lpd/reserved_port_sender.h"

#include <unistd.h>

#include <climits>

#include "platform/identity/names.h"

namespace jobwarden {

LpdSender reserved_port_sender() {
  LpdSender sender;
  sender.user = platform::identity::user_name(::geteuid()).value_or("");
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) == 0) sender.host = name;
  return sender;
}

}  // namespace jobwarden
