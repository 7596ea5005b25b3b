/*
 * Reads a destination's option text into an ordered list of name and value pairs and answers
 * lookups on it: Find scans from the front, and value_is checks the found value against a word
 * through equals_ignoring_case.
 */
#include "jobwarden/scheduling/attribute_list.h"

#include <cctype>

#include "platform/text/option_list.h"

namespace jobwarden {

void CAttributeList::Parse(std::string_view text) {
  for (const platform::text::Option& option : platform::text::read_options(text))
    pairs_.push_back({std::string(option.name), std::string(option.value)});
}

const CAttributeList::Pair* CAttributeList::Find(std::string_view name) const {
  for (const Pair& pair : pairs_)
    if (pair.name == name) return &pair;
  return nullptr;
}

bool CAttributeList::value_is(std::string_view name, std::string_view word) const {
  const Pair* pair = Find(name);
  return pair && equals_ignoring_case(pair->value, word);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // Views of different lengths never match, and this check keeps the loop within both; two empty
  // views are equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace jobwarden
