#pragma once
// A file association: a file name pattern tied to a queue. One key under
// Software\Corvane\Pellanor\FileAssociations in the user root.

#include <cstdint>
#include <string>
#include <string_view>

#include "spoolcore/store/reg_object.h"

namespace spoolcore {

class RegFileAssoc final : public RegObject {
 public:
  RegFileAssoc(const platform::registry::RegKey& kind_key, std::string_view key_name, std::uint32_t interface_version);
  RegFileAssoc(const FileAssocRecord& record, std::uint32_t interface_version);

  bool load_from(const platform::registry::RegKey& kind_key) override;
  bool save() override;
  bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override;
  std::uint32_t packed_size() const override;
  std::uint32_t record_size() const override;

  const std::string& pattern() const { return pattern_; }
  const std::string& name() const { return name_; }
  std::uint32_t queue() const { return queue_; }

 private:
  bool unpack(const FileAssocRecord& record);
  std::uint32_t string_bytes() const;

  std::string pattern_;
  std::string name_;
  std::uint32_t queue_ = 0;
};

}  // namespace spoolcore
