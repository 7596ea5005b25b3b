#pragma once
// Values as the registry editor shows them and reads them from its command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry::tool {

std::string_view type_name(ValueType type);  // "REG_SZ", ...; "REG_UNKNOWN" for others
std::optional<ValueType> type_of_name(std::string_view name);

// One line of data: texts as they are, REG_DWORD as 0x..., binary as hex digits, the texts
// of a REG_MULTI_SZ joined by "\0".
std::string data_text(const Value& value);

// The data of a value from its command-line arguments: one argument for every type but
// REG_MULTI_SZ, whose arguments are its texts (none for an empty list). Nothing, with `error`
// set, when the arguments do not fit the type.
std::optional<std::vector<std::byte>> data_of_arguments(ValueType type, const std::vector<std::string>& arguments,
                                                        std::string& error);

}  // namespace platform::registry::tool
