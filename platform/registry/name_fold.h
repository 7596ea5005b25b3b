#pragma once
// Case folding of key and value names. Names compare and sort by their folded form, which
// is stored beside the name, so the folding must never change for names already stored:
// it is a fixed table (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic), not the C
// library's locale tables, which follow Unicode versions.

#include <string>
#include <string_view>

namespace platform::registry {

// Upper-case fold of a UTF-8 name; bytes that are not valid UTF-8 are kept as they are.
std::string fold_name(std::string_view name);
void fold_name(std::string_view name, std::string& out);  // into `out`, reusing its storage

}  // namespace platform::registry
