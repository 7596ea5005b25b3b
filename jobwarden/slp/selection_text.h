#pragma once
// The text of a chosen SLP destination: a host part, a colon and a queue part, with at most
// one blank on each side of the colon ("printer1 : lp" and "printer1:lp" name the same
// destination). The queue part ends up inside a destination's option text, where ";" and "="
// delimit options, so only clean texts are taken.

#include <optional>
#include <string>
#include <string_view>

namespace jobwarden::slp {

// The longest texts that fit the destination records made from them.
inline constexpr std::size_t kLongestSelection = 51;
inline constexpr std::size_t kLongestPart = 39;

struct SelectionParts {
  std::string host;
  std::string queue;
};

// The two parts; nothing when the text holds no colon.
std::optional<SelectionParts> SplitSelection(std::string_view text);

// Why the text cannot name a destination, or nothing when it can: too long, a control byte,
// ";" or "=", and with a colon an empty part or a blank inside a part (beyond the one blank on
// each side of the colon).
std::optional<std::string> SelectionFault(std::string_view text);

}  // namespace jobwarden::slp
