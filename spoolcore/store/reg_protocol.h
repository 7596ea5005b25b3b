#pragma once
// A protocol: machine-wide and read only, written by the set-up. Key
// Software\Corvane\Pellanor\Protocols\<id> in the machine hive: protocol 1 is LPD, protocol 2
// direct TCP printing with PJL. The library hands NameValueDefs out unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "spoolcore/store/reg_object.h"

namespace spoolcore {

class RegProtocol final : public RegObject {
 public:
  RegProtocol(const platform::registry::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version);

  bool load_from(const platform::registry::RegKey& kind_key) override;
  bool save() override { return true; }  // read only: writes nothing
  bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override;
  std::uint32_t packed_size() const override;
  std::uint32_t record_size() const override;

  const std::string& name() const { return name_; }
  std::uint32_t port() const { return port_; }  // the default remote port
  const std::string& name_value_defs() const { return name_value_defs_; }

 private:
  std::uint32_t string_bytes() const;

  std::string name_;
  std::uint32_t port_ = 0;
  std::string name_value_defs_;
};

}  // namespace spoolcore
