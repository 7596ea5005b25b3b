#pragma once
// TabledObject: a stored object whose values are all described by its kind's field table
// (field_table.h). `Kind` names the values, the record, the table and the kind's number:
//
//   struct QueueKind {
//     using Values = QueueValues;
//     using Record = QueueRecord;
//     static constexpr ObjectKind kind = ObjectKind::Queue;
//     static const std::array<Field<...>, N> fields;
//     static void settle(Values&);  // optional: what loading and unpacking make of raw values
//   };
//
// Every save is one registry transaction: a crash or a failed write leaves the object as it
// was before, never half written.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/registry/registry.h"
#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/store/field_table.h"
#include "spoolcore/store/reg_object.h"

namespace spoolcore {

template <class Kind>
class TabledObject : public RegObject {
 public:
  using Values = typename Kind::Values;
  using Record = typename Kind::Record;

  // Loaded from the key of that name below the kind's key.
  TabledObject(const platform::registry::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version)
      : RegObject(Kind::kKind, interface_version) {
    name_by_key(key_name);
    set_loaded(load_from(kind_key));
  }
  // Filled from a caller's record, named by its Id.
  TabledObject(const Record& record, std::uint32_t interface_version) : RegObject(Kind::kKind, interface_version) {
    set_loaded(unpack(record));
  }
  // Made by the library itself, named by its identifier.
  TabledObject(std::uint32_t id, Values values, std::uint32_t interface_version)
      : RegObject(Kind::kKind, interface_version), values_(std::move(values)) {
    name_by_id(id);
    set_loaded(true);
  }

  [[nodiscard]] bool load_from(const platform::registry::RegKey& kind_key) override {
    platform::registry::RegKey key;
    if (open_own_key(kind_key, key) != platform::registry::Status::Ok) return false;
    return read_values(key);
  }

  // Creates the key when missing and writes every value, in one transaction with the key's
  // creation: a failed save leaves no empty key, which would load as an object. An object made
  // from a record keeps the values that the record does not carry as the key holds them.
  [[nodiscard]] bool save() override {
    namespace reg = platform::registry;
    reg::RegKey kind_key;
    if (create_kind_key(kind_key) != reg::Status::Ok) return false;
    reg::Transaction transaction(kind_key);
    if (transaction.status() != reg::Status::Ok) return false;
    reg::RegKey key;
    if (kind_key.create(key_name(), key) != reg::Status::Ok) return false;
    Values values = values_;
    if (from_record_) read_fields(key, Kind::kFields, values, true);
    if (!write_fields(key, Kind::kFields, values, id())) return false;
    return transaction.commit() == reg::Status::Ok;
  }

  [[nodiscard]] bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override {
    string_bytes = record_text_bytes(Kind::kFields, values_);
    if (record_size() == 0) return false;
    auto out = zeroed_record<Record>();
    out.Id = id();
    std::byte* cursor = record + bytes_to_end;
    pack_fields(Kind::kFields, values_, out, cursor);
    write_record(record, out);
    return true;
  }

  std::uint32_t packed_size() const override { return record_size() + record_text_bytes(Kind::kFields, values_); }
  std::uint32_t record_size() const override { return has_record_format() ? sizeof(Record) : 0; }

  // Reads or writes every value of an open key of this kind; each read or write is tried
  // even after one failed. True when all succeeded.
  [[nodiscard]] bool read_values(const platform::registry::RegKey& key) {
    const bool ok = read_fields(key, Kind::kFields, values_);
    settle();
    return ok;
  }
  [[nodiscard]] bool write_values(const platform::registry::RegKey& key) const {
    return write_fields(key, Kind::kFields, values_, id());
  }

  const Values& values() const { return values_; }
  Values& values() { return values_; }

 private:
  [[nodiscard]] bool unpack(const Record& record) {
    if (record_size() == 0) return false;
    unpack_fields(Kind::kFields, record, values_);
    settle();
    name_by_id(record.Id);
    from_record_ = true;
    return true;
  }

  // What a kind makes of raw values, when it makes anything of them.
  void settle() {
    if constexpr (requires(Values & values) { Kind::settle(values); }) Kind::settle(values_);
  }

  Values values_;
  bool from_record_ = false;
};

}  // namespace spoolcore
