#pragma once
// A form's saved settings, per user under the product key's subkey "1.6\<form name>":
// numbers and flags as REG_DWORD, lists of texts as REG_MULTI_SZ. A value never stored reads
// as nothing, and the form keeps its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskpane {

class FormSettings {
 public:
  explicit FormSettings(std::string_view form_name);

  [[nodiscard]] std::optional<std::int32_t> number(std::string_view name) const;
  std::optional<std::vector<std::string>> texts(std::string_view name) const;

  void set_number(std::string_view name, std::int32_t value) const;
  void set_texts(std::string_view name, const std::vector<std::string>& values) const;

 private:
  std::string path_;
};

}  // namespace deskpane
