#pragma once
// A queue: what printers are mapped to and what every job belongs to. One key under
// Software\Corvane\Pellanor\Queues in the user root.

#include <array>
#include <cstdint>
#include <string>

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
  static constexpr ObjectKind kind = ObjectKind::Queue;
  static const std::array<Field<QueueValues, QueueRecord>, 11> fields;
  static void settle(QueueValues& values) {
    if (values.copy_count == 0) values.copy_count = 1;
  }
};

// The value that holds the round-robin position.
inline constexpr std::string_view kCurrentDestinationValue = "CurrentDestination";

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
