#pragma once
// The one check of a value's type and data, shared by RegKey::set_value and the registry
// script reader.

#include <cstddef>
#include <span>

#include "platform/registry/registry.h"

namespace platform::registry {

enum class ValueCheck { Ok, UnknownType, WrongSize };

// A known type, and exactly four bytes for a DWORD.
ValueCheck check_value(ValueType type, std::span<const std::byte> data);

}  // namespace platform::registry
