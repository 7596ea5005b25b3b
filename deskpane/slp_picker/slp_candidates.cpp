/*
 * Splits the task manager's candidate text into host and queue pairs and finds one candidate's
 * attributes in the attribute text. parse_slp_candidates keeps only candidates whose selection
 * text passes the task manager's check, up to kMostCandidates, and counts the rest.
 * slp_attributes_of is called for one candidate at a time with the whole attribute text.
 */
#include "deskpane/slp_picker/slp_candidates.h"

#include "spoolcore/private/slp_selection_text.h"

namespace deskpane {
namespace {

// What the task manager would refuse when it reads the pick back is never offered.
bool fits_selection(const SlpCandidate& candidate) {
  return !spoolcore::slp_pick::selection_fault(candidate.selection_text());
}

}  // namespace

SlpCandidateList parse_slp_candidates(std::string_view text) {
  // E.g. "h1:q1;h2:q2" splits at ';', while "h1:q1,h2:q2" has no ';' and splits at ','.
  const char separator = text.find(';') != std::string_view::npos ? ';' : ',';
  SlpCandidateList list;
  std::size_t start = 0;
  while (start < text.size()) {
    // The last item has no separator after it, so it ends at the text's end; start then passes the
    // size and the loop stops, so a trailing separator adds no item.
    const std::size_t end = std::min(text.find(separator, start), text.size());
    const std::string_view item = text.substr(start, end - start);
    const std::size_t colon = item.find(':');
    // An empty item, as between two separators, also has no ':' and ends the list.
    if (colon == std::string_view::npos) break;
    // The split is at the first ':', so a queue may itself contain ':'.
    SlpCandidate candidate{std::string(item.substr(0, colon)), std::string(item.substr(colon + 1))};
    // A refused candidate, or one past the 51st, is counted in left_out and parsing goes on.
    if (fits_selection(candidate) && list.listed.size() < kMostCandidates) {
      list.listed.push_back(std::move(candidate));
    } else {
      ++list.left_out;
    }
    start = end + 1;
  }
  return list;
}

std::vector<std::pair<std::string, std::string>> slp_attributes_of(std::string_view attributes,
                                                                   const SlpCandidate& candidate) {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string key = candidate.host + ":" + candidate.queue;
  // The first place the "host:queue" text appears is taken, wherever it lies in the attribute
  // text.
  const std::size_t found = attributes.find(key);
  if (found == std::string_view::npos) return entries;
  // The entries begin after the colon that follows the key's own colon.
  const std::size_t key_colon = attributes.find(':', found);
  const std::size_t second = attributes.find(':', key_colon + 1);
  if (second == std::string_view::npos) return entries;
  std::size_t at = second + 1;
  while (at < attributes.size() && attributes[at] == '(' && entries.size() < kMostAttributes) {
    const std::size_t equals = attributes.find('=', at);
    const std::size_t close = attributes.find(')', at);
    // An entry without '=' (or without its ')') ends the list.
    if (equals == std::string_view::npos || close == std::string_view::npos || equals > close) break;
    // E.g. "(color-supported=true)" gives ("color-supported", "true"): the name lies between '('
    // and '=', the value between '=' and ')'.
    entries.emplace_back(std::string(attributes.substr(at + 1, equals - at - 1)),
                         std::string(attributes.substr(equals + 1, close - equals - 1)));
    // Skips the ')' and the one character after it, so the next '(' must follow directly; anything
    // else there ends the list.
    at = close + 2;
  }
  return entries;
}

}  // namespace deskpane
