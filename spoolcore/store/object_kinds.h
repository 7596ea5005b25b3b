#pragma once
// The kinds of stored objects: where each kind's keys live and which class reads them.
// One subkey per object under the kind's key, named by the object's identifier as eight
// upper-case hexadecimal digits (a transformation's by its library file name).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"

namespace spoolcore {

class RegObject;

enum class KindRoot { User, Machine };

struct KindInfo {
  ObjectKind kind;
  std::string_view key;  // under the product key, e.g. "Queues"
  KindRoot root;
  bool found_by_id;       // FindStoredObject / qsaFindObject compare identifiers
  bool takes_new_idents;  // qsaGetNewIdent serves the kind
  // Builds an object from its key name and loads it from below the kind's key; null when the
  // kind has no class.
  std::unique_ptr<RegObject> (*from_key)(const platform::registry::RegKey& kind_key, std::string_view key_name,
                                         std::uint32_t interface_version);
  // Builds an object from a caller's record; null when the kind cannot be modified.
  std::unique_ptr<RegObject> (*from_record)(const void* record, std::uint32_t interface_version);
};

// The kind's entry, or null for a number outside the kinds.
const KindInfo* kind_info(ObjectKind kind);

// "Software\Corvane\Pellanor\Queues" and the same with a trailing "\" (to append a key name).
std::string kind_key_path(const KindInfo& kind);
std::string kind_key_prefix(const KindInfo& kind);

// The kind's key under its root, opened for reading: a user without write access to the
// machine hive still reads the protocols.
[[nodiscard]] platform::registry::Status open_kind_key(const KindInfo& kind, platform::registry::RegKey& out);

}  // namespace spoolcore
