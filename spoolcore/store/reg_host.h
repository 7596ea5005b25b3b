#pragma once
// A host: a network address with a time-out; several destinations may name the same host.
// One key under Software\Corvane\Pellanor\Hosts in the user root.

#include <array>
#include <cstdint>
#include <string>

#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/field_table.h"
#include "spoolcore/store/tabled_object.h"

namespace spoolcore {

struct HostValues {
  std::string name;     // the key's default value
  std::string address;  // host name or dotted IP address
  std::uint32_t timeout = 0;
};

struct HostKind {
  using Values = HostValues;
  using Record = HostRecord;
  static constexpr ObjectKind kKind = ObjectKind::Host;
  static constexpr std::array<Field<Values, Record>, 3> kFields{{
      {.value_name = store_keys::kObjectName, .text = &Values::name, .record_text = &Record::Name},
      {.value_name = store_keys::kAddress, .text = &Values::address, .record_text = &Record::Address},
      {.value_name = store_keys::kTimeout, .number = &Values::timeout, .record_number = &Record::Timeout},
  }};
};

class RegHost final : public TabledObject<HostKind> {
 public:
  using TabledObject::TabledObject;

  const std::string& name() const { return values().name; }
  const std::string& address() const { return values().address; }
  std::uint32_t timeout() const { return values().timeout; }
};

}  // namespace spoolcore
