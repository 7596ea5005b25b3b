#pragma once
// Importing a configuration script. Only what an export writes may come in: the product key's
// FirstRun and the objects below its Queues, Destinations and Hosts keys, each value with the
// type the store gives it. The whole script is read and checked before anything is written,
// and then written in one transaction; a script with any fault changes nothing.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/regscript.h"

namespace deskpane {

// The faults of a parsed script against what a configuration may hold, each "line N: ...".
std::vector<std::string> config_script_faults(const platform::registry::ParsedScript& script);

// Parses, checks and applies. True when the configuration was written; otherwise `errors`
// says why, one entry per fault, and the store is as it was.
[[nodiscard]] bool import_config_script(std::string_view text, std::vector<std::string>& errors);

}  // namespace deskpane
