#pragma once
// EnumPorts: the ports as PORT_INFO_1 or PORT_INFO_2 entries in the caller's buffer, entries
// from its start and their texts copied downward from its end.

#include <cstdint>

#include "portcatcher/port_list.h"

namespace portcatcher {

enum class EnumResult { Ok, BufferTooSmall, InvalidLevel };

[[nodiscard]] EnumResult enum_port_info(const VirtualPortList& ports, std::uint32_t level, std::uint8_t* buffer,
                                        std::uint32_t size, std::uint32_t& needed, std::uint32_t& count);

}  // namespace portcatcher
