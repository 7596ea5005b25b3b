#pragma once
// The subkeys made since a program last looked. Keys are numbered in the order they are made in
// their hive, and no number is given twice: a program that listed a key's subkeys once learns
// of the ones made since without listing them all again.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry {

// A mark above every key: a call with it gives no names, only the mark of now.
inline constexpr std::int64_t kMarkOfNow = std::numeric_limits<std::int64_t>::max();

// The names of the subkeys of `key` made after `mark`, in the order they were made; `mark` then
// moves on to now, for the next call (left as it was on a failure). A mark of 0 gives every
// subkey. InvalidHandle for HKEY_USERS itself, whose subkeys are hive files.
Status subkeys_made_after(const RegKey& key, std::int64_t& mark, std::vector<std::string>& names);

}  // namespace platform::registry
