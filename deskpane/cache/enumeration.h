#pragma once
// One enumeration through the library's caller-owned buffer protocol: the size call, then the
// fetch. When an object is added between the two, the fetch answers MoreData with the new size
// and is made again with that size, a bounded number of times, so that a list never loads
// empty because of it.
//
// Every call makes the library read the whole list anew, so a caller that knows about how
// large the list is (it listed it before) passes that as a size hint: the first call then
// brings the records with a buffer of that size, and the size call is made only when it was
// too small.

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
  std::uint32_t needed = 0;  // the bytes the records took
};

inline constexpr int kEnumerationAttempts = 5;

// The records, or an empty buffer with count 0 when there is nothing or the calls fail.
EnumeratedBuffer enumerate(EnumFunction function, std::uint32_t size_hint = 0);

// A buffer size for listing again a list that took `needed` bytes: room for some more objects.
std::uint32_t size_hint_after(std::uint32_t needed);

// The records of the buffer, checked against its size.
template <class Record>
std::span<const Record> records_of(const EnumeratedBuffer& buffer) {
  const std::size_t fit = buffer.bytes.size() / sizeof(Record);
  const std::size_t count = buffer.count < fit ? buffer.count : fit;
  return {reinterpret_cast<const Record*>(buffer.bytes.data()), count};
}

}  // namespace deskpane
