#pragma once
// RegObject: the base of every stored object (queue, destination, transformation, file
// association, host, job, protocol). An object is one registry key, read whenever a call
// needs it and written back whole when a caller changes it; it is either loaded (read
// completely from its key, or filled completely from a record) or not, fixed when it is made.
//
// qsaFindObject lends objects of this family to clients, which read them through the inline
// accessors of the kind's header and never change or destroy them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"

namespace spoolcore {

// Records exist only for interface major number 1 (the high 16 bits of the version).
[[nodiscard]] inline bool has_record_format(std::uint32_t interface_version) { return (interface_version >> 16) == 1; }

class RegObject {
 public:
  RegObject(const RegObject&) = delete;
  RegObject& operator=(const RegObject&) = delete;
  virtual ~RegObject() = default;

  // Reads every value from the object's key below its kind's key (opened for reading); true
  // when the key opened and every read succeeded.
  [[nodiscard]] virtual bool load_from(const platform::registry::RegKey& kind_key) = 0;
  // The same, opening the kind's key first.
  [[nodiscard]] bool load();
  // Creates the key when missing and writes every value, all in one transaction; true when
  // every write and the commit succeeded (nothing is written otherwise).
  [[nodiscard]] virtual bool save() = 0;
  // Writes the record at `record` and its texts downward from record + bytes_to_end.
  // string_bytes always receives the bytes of the texts; without the record format
  // (interface major number other than 1) nothing is written and the result is false.
  [[nodiscard]] virtual bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const = 0;
  // Bytes that this object takes in a caller's buffer: its records and its texts.
  virtual std::uint32_t packed_size() const = 0;
  // Bytes of its records; 0 without the record format.
  virtual std::uint32_t record_size() const = 0;

  [[nodiscard]] bool is_loaded() const { return loaded_; }
  ObjectKind kind() const { return kind_; }
  std::uint32_t id() const { return id_; }
  const std::string& key_name() const { return key_name_; }
  std::uint32_t interface_version() const { return interface_version_; }

 protected:
  RegObject(ObjectKind kind, std::uint32_t interface_version);

  [[nodiscard]] bool has_record_format() const { return spoolcore::has_record_format(interface_version_); }
  void set_loaded(bool loaded) { loaded_ = loaded; }
  // Named by a key: the key name, and the identifier it spells.
  void name_by_key(std::string_view key_name);
  // Named by an identifier: the identifier, and its eight-digit key name.
  void name_by_id(std::uint32_t id);

  // The object's own key, opened for reading below its kind's key.
  [[nodiscard]] platform::registry::Status open_own_key(const platform::registry::RegKey& kind_key,
                                                        platform::registry::RegKey& out) const;
  // The kind's key under the object's root, created when missing.
  [[nodiscard]] platform::registry::Status create_kind_key(platform::registry::RegKey& out) const;

 private:
  ObjectKind kind_;
  std::uint32_t interface_version_;
  bool loaded_ = false;
  std::uint32_t id_ = 0;
  std::string key_name_;
};

}  // namespace spoolcore
