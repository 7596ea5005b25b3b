#pragma once
// A destination: one place to which a queue's jobs can be sent (a host, a protocol, a port
// and the protocol options). One key under Software\Corvane\Pellanor\Destinations in the
// user root. The task manager reads the host of a lent destination (qsaFindObject) in place.

#include <array>
#include <cstdint>
#include <string>

#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/field_table.h"
#include "spoolcore/store/tabled_object.h"

namespace spoolcore {

struct DestinationValues {
  std::string name;  // the key's default value
  std::string name_value_pairs;
  std::uint32_t host = 0;
  std::uint32_t protocol = 0;
  std::uint32_t port = 0;  // 0: the protocol's port
  std::uint32_t is_dynamic = 0;
};

struct DestinationKind {
  using Values = DestinationValues;
  using Record = DestinationRecord;
  static constexpr ObjectKind kKind = ObjectKind::Destination;
  static constexpr std::array<Field<Values, Record>, 7> kFields{{
      {.value_name = store_keys::kObjectName, .text = &Values::name, .record_text = &Record::Name},
      {.value_name = store_keys::kNameValuePairs,
       .text = &Values::name_value_pairs,
       .record_text = &Record::NameValuePairs},
      {.value_name = store_keys::kPort, .number = &Values::port, .record_number = &Record::Port},
      {.value_name = store_keys::kProtocol, .number = &Values::protocol, .record_number = &Record::Protocol},
      {.value_name = store_keys::kHost, .number = &Values::host, .record_number = &Record::Host},
      {.value_name = store_keys::kIsDynamic, .number = &Values::is_dynamic, .record_number = &Record::IsDynamic},
      // Written for other readers; the key name is the identifier.
      {.value_name = store_keys::kDestId},
  }};
};

class RegDestination final : public TabledObject<DestinationKind> {
 public:
  using TabledObject::TabledObject;

  const std::string& name() const { return values().name; }
  std::uint32_t host() const { return values().host; }
  std::uint32_t protocol() const { return values().protocol; }
  std::uint32_t port() const { return values().port; }
  std::uint32_t is_dynamic() const { return values().is_dynamic; }
  const std::string& name_value_pairs() const { return values().name_value_pairs; }
};

}  // namespace spoolcore
