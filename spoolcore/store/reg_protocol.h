#pragma once
// A protocol: machine-wide and read only, written by the set-up. Key
// Software\Corvane\Pellanor\Protocols\<id> in the machine hive: protocol 1 is LPD, protocol 2
// direct TCP printing with PJL. The library hands NameValueDefs out unchanged.

#include <array>
#include <cstdint>
#include <string>

#include "spoolcore/store/field_table.h"
#include "spoolcore/store/tabled_object.h"

namespace spoolcore {

struct ProtocolValues {
  std::string name;  // the key's default value
  std::string name_value_defs;
  std::uint32_t port = 0;  // the default remote port
};

struct ProtocolKind {
  using Values = ProtocolValues;
  using Record = ProtocolRecord;
  static constexpr ObjectKind kKind = ObjectKind::Protocol;
  static const std::array<Field<ProtocolValues, ProtocolRecord>, 3> kFields;
};

class RegProtocol final : public TabledObject<ProtocolKind> {
 public:
  using TabledObject::TabledObject;

  [[nodiscard]] bool save() override { return true; }  // read only: writes nothing

  const std::string& name() const { return values().name; }
  std::uint32_t port() const { return values().port; }
  const std::string& name_value_defs() const { return values().name_value_defs; }
};

}  // namespace spoolcore
