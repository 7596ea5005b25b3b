#pragma once
// The texts of an SLP pick: the candidates the task manager stored in the job's key, the SLP
// attributes of each, and the selection text written back. The picker lists only what the task
// manager takes back: a selection that passes the task manager's own check (length, control
// bytes, blanks, ";" and "=").

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace deskpane {

struct SlpCandidate {
  std::string host;
  std::string queue;
  // "host : queue", the list item's text and the selection written back.
  std::string selection_text() const { return host + " : " + queue; }
};

inline constexpr std::size_t kMostCandidates = 51;
inline constexpr std::size_t kMostAttributes = 80;

struct SlpCandidateList {
  std::vector<SlpCandidate> listed;
  std::size_t left_out = 0;  // candidates the task manager would refuse, or beyond the most listed
};

// Items split at ';' (or at ',' when there is no ';'), each at its first ':'. An item without
// ':' ends the list.
SlpCandidateList parse_slp_candidates(std::string_view text);

// The attributes of a candidate as (name, value), in order; empty when the text has none.
std::vector<std::pair<std::string, std::string>> slp_attributes_of(std::string_view attributes,
                                                                   const SlpCandidate& candidate);

}  // namespace deskpane
