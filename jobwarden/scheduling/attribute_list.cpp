#include "jobwarden/scheduling/attribute_list.h"

#include <cctype>

namespace jobwarden {

void CAttributeList::Parse(std::string_view text) {
  std::size_t at = 0;
  while (true) {
    while (at < text.size() && text[at] == ';') ++at;
    if (at >= text.size()) return;
    const std::size_t equals = text.find('=', at);
    if (equals == std::string_view::npos) {
      pairs_.push_back({std::string(text.substr(at)), std::string()});
      return;
    }
    std::string name(text.substr(at, equals - at));
    at = equals + 1;
    const std::size_t separator = text.find(';', at);
    const std::size_t end = separator == std::string_view::npos ? text.size() : separator;
    pairs_.push_back({std::move(name), std::string(text.substr(at, end - at))});
    at = separator == std::string_view::npos ? text.size() : separator + 1;
  }
}

const CAttributeList::Pair* CAttributeList::Find(std::string_view name) const {
  for (const Pair& pair : pairs_)
    if (pair.name == name) return &pair;
  return nullptr;
}

bool CAttributeList::ValueIs(std::string_view name, std::string_view word) const {
  const Pair* pair = Find(name);
  return pair && EqualsIgnoringCase(pair->value, word);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace jobwarden
