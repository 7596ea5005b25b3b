#pragma once
// The port list in the machine registry: below HKEY_LOCAL_MACHINE\<registry root>, each port
// a REG_SZ value named "1", "2", ... holding the name; the first
// record of the list is stored as "n" and the last as "1". A root that cannot be opened
// (a caller that may not write the machine hive) leaves everything as it is.

#include <string_view>

#include "portcatcher/port_list.h"

namespace portcatcher {

void load_ports(VirtualPortList& ports, std::string_view registry_root);
void save_ports(const VirtualPortList& ports, std::string_view registry_root);

}  // namespace portcatcher
