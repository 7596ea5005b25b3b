#pragma once
// One enumeration through the library's caller-owned buffer protocol: the size call, then the
// fetch. When an object is added between the two (the fetch answers MoreData), the pair is
// asked again, a bounded number of times, so that a list never loads empty because of it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "spoolcore/spoolcore.h"

namespace deskpane {

using EnumFunction = ResultCode (*)(void*, uint32_t, uint32_t*, uint32_t*);

struct EnumeratedBuffer {
  std::vector<std::byte> bytes;
  std::uint32_t count = 0;
};

inline constexpr int kEnumerationAttempts = 5;

// The records, or an empty buffer with count 0 when there is nothing or the calls fail.
EnumeratedBuffer enumerate(EnumFunction function);

// The records of the buffer, checked against its size.
template <class Record>
std::span<const Record> records_of(const EnumeratedBuffer& buffer) {
  const std::size_t fit = buffer.bytes.size() / sizeof(Record);
  const std::size_t count = buffer.count < fit ? buffer.count : fit;
  return {reinterpret_cast<const Record*>(buffer.bytes.data()), count};
}

}  // namespace deskpane
