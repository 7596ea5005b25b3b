#pragma once
// A form's saved settings, per user under the product key's subkey "1.6\<form name>":
// numbers and flags as REG_DWORD, lists of texts as REG_MULTI_SZ. A value never stored reads
// as nothing, and the form keeps its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace deskpane {

// Where the current user's settings are kept: the hive file's path (HKEY_CURRENT_USER when it
// cannot be told).
std::string settings_store_name();

class FormSettings {
 public:
  explicit FormSettings(std::string_view form_name);

  [[nodiscard]] std::optional<std::int32_t> number(std::string_view name) const;
  std::optional<std::vector<std::string>> texts(std::string_view name) const;

  void set_number(std::string_view name, std::int32_t value) const;
  void set_texts(std::string_view name, const std::vector<std::string>& values) const;
  // Stores all the numbers or none of them; nothing when they are stored, else the reason,
  // naming the settings store.
  [[nodiscard]] std::optional<std::string> store_numbers(
      const std::vector<std::pair<std::string_view, std::int32_t>>& values) const;

 private:
  std::string path_;
};

}  // namespace deskpane
