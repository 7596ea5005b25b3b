#pragma once
// A queue: what printers are mapped to and what every job belongs to. One key under
// Software\Corvane\Pellanor\Queues in the user root.

#include <cstdint>
#include <string>
#include <string_view>

#include "spoolcore/store/reg_object.h"

namespace spoolcore {

class RegQueue final : public RegObject {
 public:
  // Loaded from the key of that name below the kind's key.
  RegQueue(const platform::registry::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version);
  // Filled from a caller's record, named by its Id.
  RegQueue(const QueueRecord& record, std::uint32_t interface_version);

  bool load_from(const platform::registry::RegKey& kind_key) override;
  bool save() override;
  bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override;
  std::uint32_t packed_size() const override;
  std::uint32_t record_size() const override;

  const std::string& name() const { return name_; }
  const std::string& transformations() const { return transformations_; }
  const std::string& destinations() const { return destinations_; }
  const std::string& name_value_pairs() const { return name_value_pairs_; }
  std::uint32_t copy_count() const { return copy_count_; }
  std::uint32_t destination_type() const { return destination_type_; }
  std::uint32_t print_options() const { return print_options_; }
  std::uint32_t schedule() const { return schedule_; }
  std::uint32_t current_destination() const { return current_destination_; }
  std::uint32_t is_dynamic() const { return is_dynamic_; }
  std::uint32_t protocol() const { return protocol_; }

  // The round-robin position; saved with the next save().
  void set_current_destination(std::uint32_t position) {
    current_destination_ = position;
    current_destination_known_ = true;
  }

 private:
  bool unpack(const QueueRecord& record);
  std::uint32_t string_bytes() const;

  std::string name_;
  std::string transformations_;
  std::string destinations_;
  std::string name_value_pairs_;
  std::uint32_t copy_count_ = 1;
  std::uint32_t destination_type_ = 0;
  std::uint32_t print_options_ = 0;
  std::uint32_t schedule_ = 0;
  std::uint32_t current_destination_ = 0;
  std::uint32_t is_dynamic_ = 0;
  std::uint32_t protocol_ = 0;
  // A record does not carry the round-robin position: a queue saved from a record keeps the
  // position that its key holds.
  bool current_destination_known_ = true;
};

}  // namespace spoolcore
