#pragma once
// Registered messages: a name (case-insensitive) gives the same identifier, from 0xC000 to
// 0xFFFF, in every process of the machine and after every restart. 0 means failure.

#include <cstdint>
#include <string_view>

namespace platform::ipc {

std::uint32_t register_message(std::string_view name);

}  // namespace platform::ipc
