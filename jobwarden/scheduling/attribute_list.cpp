#include "jobwarden/scheduling/attribute_list.h"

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

}  // namespace jobwarden
