#pragma once
// The library's caller-owned buffer protocol, once for all our programs: ask the size, allocate,
// call again. A list can grow between the two calls (a job submitted, a status recorded): the
// fetch then answers MoreData with the new size and is made again, for as long as that answer
// comes with a larger size: a list that grows while it is read (jobs submitted by the thousand)
// is still read whole. Once it has grown under a call, the next buffer leaves room for as much
// growth again, so that a list that keeps growing is caught up with in a few calls. A caller
// that knows about how large the list is (it listed it before) passes a starting size: the
// first call then brings the records at once, and the size call is made only when it was too
// small. Header only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "spoolcore/spoolcore.h"

namespace spoolcore {

// What the calls brought: the last call's result, and on Success its records. The buffer is
// pointer-aligned (the records hold pointers) and keeps the records' texts, which lie at its
// end, alive as long as it lives.
class RecordBuffer {
 public:
  ResultCode result = ResultCode::Failure;
  std::uint32_t count = 0;   // the records the last call wrote
  std::uint32_t needed = 0;  // the bytes the last call asked for, or on Success the bytes it took

  [[nodiscard]] bool ok() const { return result == ResultCode::Success; }
  std::uint32_t size() const { return size_; }
  void* data() { return words_.empty() ? nullptr : words_.data(); }
  void resize(std::uint32_t bytes) {
    words_.assign((std::size_t{bytes} + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {});
    size_ = bytes;
  }

  // The records on Success, checked against the buffer's size; none after a failure.
  template <class Record>
  std::span<const Record> records() const {
    if (!ok() || words_.empty()) return {};
    const std::size_t fit = size_ / sizeof(Record);
    return {reinterpret_cast<const Record*>(words_.data()), count < fit ? count : fit};
  }

 private:
  std::vector<std::max_align_t> words_;
  std::uint32_t size_ = 0;
};

// `call(buffer, size, &needed, &count)` is one of the library's list functions, or a lambda
// around one that takes more arguments.
template <class Call>
RecordBuffer fetch_records(Call call, std::uint32_t size_hint = 0) {
  RecordBuffer buffer;
  buffer.resize(size_hint);
  bool sized = false;  // a call has told the size already: a later MoreData means the list grew
  while (true) {
    buffer.count = 0;
    buffer.result = call(buffer.data(), buffer.size(), &buffer.needed, &buffer.count);
    // MoreData without a larger size would only ask the same again.
    if (buffer.result != ResultCode::MoreData || buffer.needed <= buffer.size()) return buffer;
    const std::uint64_t growth = sized ? std::uint64_t{buffer.needed} - buffer.size() : 0;
    buffer.resize(static_cast<std::uint32_t>(std::min<std::uint64_t>(buffer.needed + growth, UINT32_MAX)));
    sized = true;
  }
}

// The same for a list function that takes a key first: qsaGetJobStatus and a job id.
template <class Key>
RecordBuffer fetch_records_for(ResultCode (*call)(Key, void*, std::uint32_t, std::uint32_t*, std::uint32_t*),
                               std::type_identity_t<Key> key) {
  return fetch_records([call, key](void* bytes, std::uint32_t size, std::uint32_t* needed, std::uint32_t* count) {
    return call(key, bytes, size, needed, count);
  });
}

}  // namespace spoolcore
