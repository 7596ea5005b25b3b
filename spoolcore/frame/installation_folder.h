#pragma once
// The installation folder: TargetDir of the product key in the machine hive, written by the
// set-up. It holds the programs and libraries, and the Spool folder below it.

#include <cstddef>
#include <string>
#include <string_view>

namespace spoolcore {

// TargetDir without enclosing double quotes; "" when it is missing, not REG_SZ, or does not
// fit a buffer of `buffer_size` bytes with its NUL.
std::string installation_folder(std::size_t buffer_size);

// The default spool folder: "Spool" below the installation folder, with a trailing separator.
std::string spool_folder_below(std::string_view installation);

}  // namespace spoolcore
