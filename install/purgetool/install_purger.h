#pragma once
// The clean-up steps of an installation's removal: the machine's product key and folder
// trees. Each step says how it went; the caller reports.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/tree_removal.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace purgetool {

// The product key of the machine hive: its parent key and its own name there.
inline constexpr std::string_view kCompanyKey =
    spoolcore::store_keys::kProduct.substr(0, spoolcore::store_keys::kProduct.rfind('\\'));
inline constexpr std::string_view kProductKeyName =
    spoolcore::store_keys::kProduct.substr(spoolcore::store_keys::kProduct.rfind('\\') + 1);

class InstallPurger {
 public:
  // Deletes the subkey `name` of `parent` with everything below it, in one step: it goes whole
  // or not at all. A subkey that is not there is no failure.
  [[nodiscard]] platform::registry::Status delete_key_tree(const platform::registry::RegKey& parent,
                                                           std::string_view name) const;

  // The folder tree, with no link followed (but a top link to the spool location when asked).
  // A folder that is not there is no failure. Empty when all went; else what stayed and why.
  std::string delete_folder_tree(const std::filesystem::path& folder,
                                 platform::files::TopLink top_link = platform::files::TopLink::Remove) const;

  // The product key of the machine hive; the users' product keys are not touched. Empty when
  // it is gone (or was never there); else why it stays.
  std::string purge_registry() const;
};

}  // namespace purgetool
