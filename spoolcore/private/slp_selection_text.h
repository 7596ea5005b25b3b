#pragma once
// The text of a chosen SLP destination, as the management program's picker writes it and the
// task manager reads it back: a host part, a colon and a queue part, with at most one blank on
// each side of the colon ("printer1 : lp" and "printer1:lp" name the same destination). The
// queue part ends up inside a destination's option text, where ";" and "=" delimit options, so
// only clean texts are taken. One rule for both programs: the picker lists only what the task
// manager takes. Header only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace spoolcore::slp_pick {

// The longest texts that fit the destination records made from them.
inline constexpr std::size_t kLongestSelection = 51;
inline constexpr std::size_t kLongestPart = 39;

struct SelectionParts {
  std::string host;
  std::string queue;
};

// The two parts; nothing when the text holds no colon.
[[nodiscard]] inline std::optional<SelectionParts> split_selection(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view queue = text.substr(colon + 1);
  if (host.ends_with(' ')) host.remove_suffix(1);
  if (queue.starts_with(' ')) queue.remove_prefix(1);
  return SelectionParts{std::string(host), std::string(queue)};
}

namespace selection_detail {

[[nodiscard]] inline bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

[[nodiscard]] inline std::optional<std::string> part_fault(std::string_view part, const char* which) {
  if (part.empty()) return std::string("the ") + which + " name is empty";
  if (part.size() > kLongestPart) return std::string("the ") + which + " name is too long";
  if (part.find(' ') != std::string_view::npos) return std::string("the ") + which + " name holds a blank";
  return std::nullopt;
}

}  // namespace selection_detail

// Why the text cannot name a destination, or nothing when it can: too long, a control byte,
// ";" or "=", and with a colon an empty part or a blank inside a part (beyond the one blank on
// each side of the colon).
[[nodiscard]] inline std::optional<std::string> selection_fault(std::string_view text) {
  if (text.size() > kLongestSelection) return "the text is too long";
  for (char c : text) {
    if (selection_detail::is_control(c)) return "the text holds a control character";
    if (c == ';' || c == '=') return std::string("the text holds \"") + c + "\"";
  }
  const std::optional<SelectionParts> parts = split_selection(text);
  if (!parts) return std::nullopt;  // names no destination: the job keeps its first one
  if (auto fault = selection_detail::part_fault(parts->host, "host")) return fault;
  return selection_detail::part_fault(parts->queue, "queue");
}

}  // namespace spoolcore::slp_pick
