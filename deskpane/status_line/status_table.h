#pragma once
// The management program's copy of the status message table: the system's table without the
// entries 264, 265, 1033 and 1034 (never shown in a job's history here), and with 241 reading
// "Host is suspended": the host's name stays a parameter of its own.

#include <cstdint>
#include <string_view>

namespace deskpane {

// Empty for an identifier that the copy lacks.
std::string_view status_table_text(std::uint32_t id);

}  // namespace deskpane
