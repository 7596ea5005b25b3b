#pragma once
// A queue: what printers are mapped to and what every job belongs to. One key under
// Software\Corvane\Pellanor\Queues in the user root.

#include <array>
#include <cstdint>
#include <string>

#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/field_table.h"
#include "spoolcore/store/tabled_object.h"

namespace spoolcore {

struct QueueValues {
  std::string name;             // the key's default value
  std::string transformations;  // entries separated by ";"
  std::string destinations;     // destination ids as eight hex digits separated by ";"
  std::string name_value_pairs;
  std::uint32_t copy_count = 1;  // never 0
  std::uint32_t destination_type = 0;
  std::uint32_t print_options = 0;
  std::uint32_t schedule = 0;
  // The round-robin position. The record does not carry it: only the task manager's records
  // move it, and a save from a record keeps what the key holds.
  std::uint32_t current_destination = 0;
  std::uint32_t is_dynamic = 0;
  std::uint32_t protocol = 0;
};

struct QueueKind {
  using Values = QueueValues;
  using Record = QueueRecord;
  static constexpr ObjectKind kKind = ObjectKind::Queue;
  // Texts go into a caller's buffer in this order, Name highest.
  static constexpr std::array<Field<Values, Record>, 11> kFields{{
      {.value_name = store_keys::kObjectName, .text = &Values::name, .record_text = &Record::Name},
      {.value_name = store_keys::kQueueTransformations,
       .text = &Values::transformations,
       .record_text = &Record::Transformations},
      {.value_name = store_keys::kQueueDestinations,
       .text = &Values::destinations,
       .record_text = &Record::Destinations},
      {.value_name = store_keys::kNameValuePairs,
       .text = &Values::name_value_pairs,
       .record_text = &Record::NameValuePairs},
      {.value_name = store_keys::kCopyCount, .number = &Values::copy_count, .record_number = &Record::CopyCount},
      {.value_name = store_keys::kDestinationType,
       .number = &Values::destination_type,
       .record_number = &Record::DestinationType},
      {.value_name = store_keys::kPrintOptions,
       .number = &Values::print_options,
       .record_number = &Record::PrintOptions},
      {.value_name = store_keys::kSchedule, .number = &Values::schedule, .record_number = &Record::Schedule},
      {.value_name = store_keys::kCurrentDestination, .number = &Values::current_destination},
      {.value_name = store_keys::kIsDynamic, .number = &Values::is_dynamic, .record_number = &Record::IsDynamic},
      {.value_name = store_keys::kProtocol, .number = &Values::protocol, .record_number = &Record::Protocol},
  }};
  static void settle(QueueValues& values) {
    if (values.copy_count == 0) values.copy_count = 1;
  }
};

class RegQueue final : public TabledObject<QueueKind> {
 public:
  using TabledObject::TabledObject;

  const std::string& name() const { return values().name; }
  const std::string& transformations() const { return values().transformations; }
  const std::string& destinations() const { return values().destinations; }
  const std::string& name_value_pairs() const { return values().name_value_pairs; }
  std::uint32_t copy_count() const { return values().copy_count; }
  std::uint32_t destination_type() const { return values().destination_type; }
  std::uint32_t print_options() const { return values().print_options; }
  std::uint32_t schedule() const { return values().schedule; }
  std::uint32_t current_destination() const { return values().current_destination; }
  std::uint32_t is_dynamic() const { return values().is_dynamic; }
  std::uint32_t protocol() const { return values().protocol; }
};

}  // namespace spoolcore
