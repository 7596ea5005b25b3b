#pragma once
// RegObjectStore: exactly one per process (from qsaInitialize to qsaDeInitialize). It holds
// the objects of one kind at a time, the kind loaded last, in registry enumeration order, and
// owns them until it is next cleared: every enumeration and lookup throws away what it held
// and reloads its kind, so nothing is cached between calls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spoolcore/store/reg_object.h"

namespace spoolcore {

class RegObjectStore {
 public:
  RegObjectStore() = default;
  RegObjectStore(const RegObjectStore&) = delete;
  RegObjectStore& operator=(const RegObjectStore&) = delete;
  ~RegObjectStore() { clear(); }

  // Clears the store and loads every object of the kind; objects that do not load are left
  // out. False when the kind's key cannot be opened (the store stays empty).
  [[nodiscard]] bool reload_kind(ObjectKind kind);
  // The same, asking `go_on` now and then while it loads (a load of many thousand objects
  // takes a while): once it says no, the store is cleared and the answer is false.
  [[nodiscard]] bool reload_kind(ObjectKind kind, const std::function<bool()>& go_on);
  // The same for the keys whose names spell `id` only (what a lookup of that identifier can
  // find), so that a lookup among many objects reads only the key it needs.
  [[nodiscard]] bool reload_kind_matching(ObjectKind kind, std::uint32_t id);

  // Reloads the kind's objects with that identifier and returns the last one (the first one
  // for qsaFindObject), as a reload of the whole kind would find it; none for kinds without
  // identifiers or when the kind cannot be loaded.
  RegObject* find_stored_object(ObjectKind kind, std::uint32_t id);
  RegObject* find_first_object(ObjectKind kind, std::uint32_t id);

  // Sum of packed_size() over the objects held (64 bits, so that no sum wraps).
  std::uint64_t packed_size_all() const;
  // Packs every object held into the buffer; returns the number of objects.
  std::uint32_t pack_all_objects(std::byte* buffer, std::uint32_t size) const;

  // Builds an object of the kind from a caller's record and saves it; clears the store after
  // a successful save. False for a kind that cannot be modified, without the record format,
  // or when the save failed.
  [[nodiscard]] bool modify_from_record(ObjectKind kind, const void* record);

  // The names of the kind's subkeys that can hold objects, in enumeration order: all of them,
  // or those whose names spell `*only_id`.
  static std::vector<std::string> object_key_names(const platform::registry::RegKey& kind_key,
                                                   const std::uint32_t* only_id);

  // Deletes a key below the user root; the store is not cleared.
  [[nodiscard]] static bool delete_object_key(std::string_view path);

  // Destroys the objects held, from the last to the first.
  void clear();

  const std::vector<std::unique_ptr<RegObject>>& objects() const { return objects_; }

 private:
  RegObject* find_object(ObjectKind kind, std::uint32_t id, bool last);
  [[nodiscard]] bool load_kind(ObjectKind kind, const std::uint32_t* only_id, const std::function<bool()>& go_on = {});
  // How many objects are loaded between two questions to go_on.
  static constexpr std::size_t kLoadsBetweenAsks = 64;

  std::vector<std::unique_ptr<RegObject>> objects_;
};

}  // namespace spoolcore
