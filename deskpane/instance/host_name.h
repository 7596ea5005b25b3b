#pragma once
// The local computer's name, with the local domain when the system knows one.

#include <string>

namespace deskpane {

std::string local_host_name();

}  // namespace deskpane
