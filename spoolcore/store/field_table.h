#pragma once
// One table per object kind names each stored value once: its registry name, its type (a
// REG_DWORD number or a REG_SZ text), the member of the kind's values that holds it, the field
// of the kind's interface record that carries it, and what a missing value reads as. Loading,
// saving, packing and unpacking all walk the table, so that a new value is added in one place.
//
// A table may name a second record (the job's: the task manager's record) with its own
// fields; its texts are packed in their own order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/registry_values.h"

namespace spoolcore {

// A record that a table does not fill.
struct NoRecord {};

template <class Values, class Record, class Extra = NoRecord>
struct Field {
  std::string_view value_name;  // "" is the key's default value
  // The value's member: a number (REG_DWORD) or a text (REG_SZ). A field with neither is the
  // object's identifier, written on every save for other readers and never read.
  std::uint32_t Values::*number = nullptr;
  std::string Values::*text = nullptr;
  // Where the interface record carries it; neither when the record does not.
  std::uint32_t Record::*record_number = nullptr;
  const char* Record::*record_text = nullptr;
  // A missing number reads as this; a missing text reads as "".
  std::uint32_t fallback = 0;
  // The second record's field; its texts go into the buffer by rising extra_order.
  std::uint32_t Extra::*extra_number = nullptr;
  const char* Extra::*extra_text = nullptr;
  int extra_order = 0;

  [[nodiscard]] constexpr bool is_identifier() const { return number == nullptr && text == nullptr; }
  [[nodiscard]] constexpr bool in_record() const { return record_number != nullptr || record_text != nullptr; }
  // What a caller of the library sees of the object: the record carries it, or it is the
  // identifier (the record's Id). A configuration script holds nothing else.
  [[nodiscard]] constexpr bool seen_by_callers() const { return in_record() || is_identifier(); }
};

// The field of a table by its value name; nullptr when the table has none of that name.
template <class Values, class Record, class Extra, std::size_t N>
constexpr const Field<Values, Record, Extra>* find_field(const std::array<Field<Values, Record, Extra>, N>& table,
                                                         std::string_view value_name) {
  for (const auto& field : table)
    if (field.value_name == value_name) return &field;
  return nullptr;
}

// Reads the values of the table from an open key: all of them, or with `outside_record` only
// those that the record does not carry (an object made from a record keeps them as the key
// holds them). Each read is made even after one failed; true when every value was missing or
// of its type.
template <class Values, class Record, class Extra, std::size_t N>
bool read_fields(const platform::registry::RegKey& key, const std::array<Field<Values, Record, Extra>, N>& table,
                 Values& values, bool outside_record = false) {
  bool ok = true;
  for (const auto& field : table) {
    if (outside_record && field.in_record()) continue;
    if (field.number) ok &= read_dword(key, field.value_name, values.*field.number, field.fallback);
    if (field.text) ok &= read_string(key, field.value_name, values.*field.text, "");
  }
  return ok;
}

// Writes every value of the table; each write is tried even after one failed.
template <class Values, class Record, class Extra, std::size_t N>
bool write_fields(const platform::registry::RegKey& key, const std::array<Field<Values, Record, Extra>, N>& table,
                  const Values& values, std::uint32_t id) {
  bool ok = true;
  for (const auto& field : table) {
    if (field.number)
      ok &= write_dword(key, field.value_name, values.*field.number);
    else if (field.text)
      ok &= write_string(key, field.value_name, values.*field.text);
    else
      ok &= write_dword(key, field.value_name, id);
  }
  return ok;
}

// Bytes in a caller's buffer of the texts that a record column carries, each with its NUL.
template <class F, std::size_t N, class Values, class Column>
std::uint32_t column_text_bytes(const std::array<F, N>& table, const Values& values, Column F::*column) {
  std::uint32_t bytes = 0;
  for (const auto& field : table)
    if (field.*column) bytes += text_bytes(values.*field.text);
  return bytes;
}

template <class Values, class Record, class Extra, std::size_t N>
std::uint32_t record_text_bytes(const std::array<Field<Values, Record, Extra>, N>& table, const Values& values) {
  return column_text_bytes(table, values, &Field<Values, Record, Extra>::record_text);
}

// Fills the record's numbers and packs its texts downward from the cursor, in table order.
template <class Values, class Record, class Extra, std::size_t N>
void pack_fields(const std::array<Field<Values, Record, Extra>, N>& table, const Values& values, Record& out,
                 std::byte*& cursor) {
  for (const auto& field : table) {
    if (field.record_number) out.*field.record_number = values.*field.number;
    if (field.record_text) out.*field.record_text = pack_string(values.*field.text, cursor);
  }
}

// Takes every value that the record carries (a null text is "").
template <class Values, class Record, class Extra, std::size_t N>
void unpack_fields(const std::array<Field<Values, Record, Extra>, N>& table, const Record& in, Values& values) {
  for (const auto& field : table) {
    if (field.record_number) values.*field.number = in.*field.record_number;
    if (field.record_text) values.*field.text = std::string(record_text(in.*field.record_text));
  }
}

// The same for the table's second record.
template <class Values, class Record, class Extra, std::size_t N>
std::uint32_t extra_text_bytes(const std::array<Field<Values, Record, Extra>, N>& table, const Values& values) {
  return column_text_bytes(table, values, &Field<Values, Record, Extra>::extra_text);
}

template <class Values, class Record, class Extra, std::size_t N>
void pack_extra_fields(const std::array<Field<Values, Record, Extra>, N>& table, const Values& values, Extra& out,
                       std::byte*& cursor) {
  for (const auto& field : table)
    if (field.extra_number) out.*field.extra_number = values.*field.number;
  // Texts by rising order; a table has few fields, so a scan per rank is enough.
  for (int rank = 0; rank <= static_cast<int>(N); ++rank)
    for (const auto& field : table)
      if (field.extra_text && field.extra_order == rank)
        out.*field.extra_text = pack_string(values.*field.text, cursor);
}

}  // namespace spoolcore
