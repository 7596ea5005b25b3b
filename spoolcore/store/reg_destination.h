#pragma once
// A destination: one place to which a queue's jobs can be sent (a host, a protocol, a port
// and the protocol options). One key under Software\Corvane\Pellanor\Destinations in the
// user root. The task manager reads the host of a lent destination (qsaFindObject) in place.

#include <cstdint>
#include <string>
#include <string_view>

#include "spoolcore/store/reg_object.h"

namespace spoolcore {

class RegDestination final : public RegObject {
 public:
  RegDestination(const platform::registry::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version);
  RegDestination(const DestinationRecord& record, std::uint32_t interface_version);

  bool load_from(const platform::registry::RegKey& kind_key) override;
  bool save() override;
  bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override;
  std::uint32_t packed_size() const override;
  std::uint32_t record_size() const override;

  const std::string& name() const { return name_; }
  std::uint32_t host() const { return host_; }
  std::uint32_t protocol() const { return protocol_; }
  std::uint32_t port() const { return port_; }  // 0: the protocol's port
  std::uint32_t is_dynamic() const { return is_dynamic_; }
  const std::string& name_value_pairs() const { return name_value_pairs_; }

 private:
  bool unpack(const DestinationRecord& record);
  std::uint32_t string_bytes() const;

  std::string name_;
  std::uint32_t host_ = 0;
  std::uint32_t protocol_ = 0;
  std::uint32_t port_ = 0;
  std::uint32_t is_dynamic_ = 0;
  std::string name_value_pairs_;
};

}  // namespace spoolcore
