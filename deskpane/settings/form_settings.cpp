/*
 * Reads and writes a form's values in the current user's registry under the product path
 * "1.6\<form name>", which the constructor builds once. Readers open the key read-only and give
 * nothing when the key or value is missing, so reading never creates the key; writers create it.
 * store_numbers writes several numbers inside one registry transaction and reports a failure as
 * text naming the store from settings_store_name.
 */
#include "deskpane/settings/form_settings.h"

#include <cstddef>
#include <span>

#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "platform/paths/state_paths.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {

namespace reg = platform::registry;

std::string settings_store_name() {
  // The hive file of the effective user's SID when the paths library knows one; otherwise the root
  // key's name.
  if (const auto file =
          platform::paths::user_hive_file(platform::identity::sid_of_uid(platform::identity::effective_uid()))) {
    return file->string();
  }
  return "HKEY_CURRENT_USER";
}

FormSettings::FormSettings(std::string_view form_name)
    : path_(spoolcore::store_keys::product_path("1.6") + "\\" + std::string(form_name)) {}

std::optional<std::int32_t> FormSettings::number(std::string_view name) const {
  reg::RegKey key;
  std::uint32_t value = 0;
  if (reg::open_key(reg::RootKey::CurrentUser, path_, reg::Access::Read, key) != reg::Status::Ok) return std::nullopt;
  if (key.get_dword(name, value) != reg::Status::Ok) return std::nullopt;
  // The DWORD's bits are taken as signed, so a stored 0xFFFFFFF8 reads as -8, the value set_number
  // wrote for a left edge of -8.
  return static_cast<std::int32_t>(value);
}

std::optional<std::vector<std::string>> FormSettings::texts(std::string_view name) const {
  reg::RegKey key;
  reg::Value value;
  if (reg::open_key(reg::RootKey::CurrentUser, path_, reg::Access::Read, key) != reg::Status::Ok) return std::nullopt;
  // A value that is not REG_MULTI_SZ reads as nothing, the same as a missing one.
  if (key.get_value(name, value) != reg::Status::Ok || value.type != reg::ValueType::MultiSz) return std::nullopt;
  std::vector<std::string> texts;
  std::string current;
  // Each NUL ends a text: "a\0b\0\0" gives {"a", "b"}, and bytes after the last NUL are not
  // returned.
  for (std::byte b : value.data) {
    if (b != std::byte{0}) {
      current.push_back(static_cast<char>(b));
      continue;
    }
    if (current.empty()) break;  // the closing empty text
    texts.push_back(std::move(current));
    current.clear();
  }
  return texts;
}

void FormSettings::set_number(std::string_view name, std::int32_t value) const {
  reg::RegKey key;
  if (reg::create_key(reg::RootKey::CurrentUser, path_, key) == reg::Status::Ok) {
    // A failure to create the key or to write the value is not reported.
    key.set_dword(name, static_cast<std::uint32_t>(value));
  }
}

void FormSettings::set_texts(std::string_view name, const std::vector<std::string>& values) const {
  std::string data;
  // Each text ends with a NUL and one more NUL closes the list, which is the layout texts() reads
  // back; an empty text in the list reads back as the list's end.
  for (const auto& text : values) data += text + '\0';
  data += '\0';
  reg::RegKey key;
  if (reg::create_key(reg::RootKey::CurrentUser, path_, key) == reg::Status::Ok) {
    key.set_value(name, reg::ValueType::MultiSz, std::as_bytes(std::span(data.data(), data.size())));
  }
}

std::optional<std::string> FormSettings::store_numbers(
    const std::vector<std::pair<std::string_view, std::int32_t>>& values) const {
  reg::RegKey key;
  reg::Status status = reg::create_key(reg::RootKey::CurrentUser, path_, key);
  if (status == reg::Status::Ok) {
    // The writes below go into this transaction; if it cannot begin, its status stops every write.
    reg::Transaction all(key);
    status = all.status();
    for (const auto& [name, value] : values) {
      // After the first failing write the rest are skipped, and status keeps that failure.
      if (status == reg::Status::Ok) status = key.set_dword(name, static_cast<std::uint32_t>(value));
    }
    // The commit is reached only when every write succeeded.
    if (status == reg::Status::Ok) status = all.commit();
  }
  if (status == reg::Status::Ok) return std::nullopt;
  // E.g. "the settings store HKEY_CURRENT_USER cannot be written: " followed by the registry
  // library's text for the status.
  return "the settings store " + settings_store_name() + " cannot be written: " + std::string(reg::status_text(status));
}

}  // namespace deskpane
