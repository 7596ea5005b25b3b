#pragma once
// A file association: a file name pattern tied to a queue. One key under
// Software\Corvane\Pellanor\FileAssociations in the user root.

#include <array>
#include <cstdint>
#include <string>

#include "spoolcore/store/field_table.h"
#include "spoolcore/store/tabled_object.h"

namespace spoolcore {

struct FileAssocValues {
  std::string name;  // the key's default value
  std::string pattern;
  std::uint32_t queue = 0;
};

struct FileAssocKind {
  using Values = FileAssocValues;
  using Record = FileAssocRecord;
  static constexpr ObjectKind kKind = ObjectKind::FileAssoc;
  static const std::array<Field<FileAssocValues, FileAssocRecord>, 3> kFields;
};

class RegFileAssoc final : public TabledObject<FileAssocKind> {
 public:
  using TabledObject::TabledObject;

  const std::string& pattern() const { return values().pattern; }
  const std::string& name() const { return values().name; }
  std::uint32_t queue() const { return values().queue; }
};

}  // namespace spoolcore
