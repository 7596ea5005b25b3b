#pragma once
// Packing objects into a caller's buffer: records are written from the start of the buffer,
// texts downward from its end, each record's text fields pointing at their copies.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace spoolcore {

// Bytes that a text takes in a buffer: the text and its NUL.
inline std::uint32_t text_bytes(std::string_view text) { return static_cast<std::uint32_t>(text.size() + 1); }

// Moves the cursor down by the text's bytes, copies the text with its NUL there and returns
// the copy, which becomes the record's text field.
inline const char* pack_string(std::string_view text, std::byte*& cursor) {
  cursor -= text_bytes(text);
  std::memcpy(cursor, text.data(), text.size());
  cursor[text.size()] = std::byte{0};
  return reinterpret_cast<const char*>(cursor);
}

// A record with every byte set, padding included, so that nothing of the library's memory
// reaches a caller's buffer.
template <class Record>
Record zeroed_record() {
  Record record;
  std::memset(&record, 0, sizeof record);
  return record;
}

// Records in a caller's buffer need not be aligned.
template <class Record>
void write_record(std::byte* at, const Record& record) {
  std::memcpy(at, &record, sizeof record);
}

template <class Record>
Record read_record(const void* at) {
  Record record;
  std::memcpy(&record, at, sizeof record);
  return record;
}

// An optional out-parameter of an export: written only when the caller passed one.
inline void set_out(std::uint32_t* out, std::uint32_t value) {
  if (out) *out = value;
}

// A text field of a caller's record: null stands for the empty text.
inline std::string_view record_text(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace spoolcore
