#pragma once
// Who a job sent from a reserved source port says it comes from. A BSD server trusts a
// reserved port to vouch for the sending machine's account: so from such a port the control
// file names the user the task manager runs as and the machine's own host name, never what a
// user wrote into a job or their settings.

#include <string>

namespace jobwarden {

struct LpdSender {
  std::string user;  // empty when the account database does not know the user
  std::string host;  // empty when the machine has no host name
};

LpdSender reserved_port_sender();

}  // namespace jobwarden
