#pragma once
// A host: a network address with a time-out; several destinations may name the same host.
// One key under Software\Corvane\Pellanor\Hosts in the user root.

#include <cstdint>
#include <string>
#include <string_view>

#include "spoolcore/store/reg_object.h"

namespace spoolcore {

class RegHost final : public RegObject {
 public:
  RegHost(const platform::registry::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version);
  RegHost(const HostRecord& record, std::uint32_t interface_version);

  bool load_from(const platform::registry::RegKey& kind_key) override;
  bool save() override;
  bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override;
  std::uint32_t packed_size() const override;
  std::uint32_t record_size() const override;

  const std::string& name() const { return name_; }
  const std::string& address() const { return address_; }  // host name or dotted IP address
  std::uint32_t timeout() const { return timeout_; }

 private:
  bool unpack(const HostRecord& record);
  std::uint32_t string_bytes() const;

  std::string name_;
  std::string address_;
  std::uint32_t timeout_ = 0;
};

}  // namespace spoolcore
