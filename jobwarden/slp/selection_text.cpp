/*
 * Checks the text of a chosen destination, "host:queue". SplitSelection cuts it at the first colon
 * and trims one blank on each side of the cut. SelectionFault first refuses the whole text for its
 * length, control characters, ';' and '=', then applies the same part rules to the host and to the
 * queue.
 */
#include "jobwarden/slp/selection_text.h"

namespace jobwarden::slp {

std::optional<SelectionParts> SplitSelection(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view queue = text.substr(colon + 1);
  // Only one blank is dropped on each side: "h  : q" leaves host "h ", which PartFault then
  // refuses for its blank, and "a:b:c" gives queue "b:c".
  if (host.ends_with(' ')) host.remove_suffix(1);
  if (queue.starts_with(' ')) queue.remove_prefix(1);
  return SelectionParts{std::string(host), std::string(queue)};
}

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::optional<std::string> PartFault(std::string_view part, const char* which) {
  if (part.empty()) return std::string("the ") + which + " name is empty";
  if (part.size() > kLongestPart) return std::string("the ") + which + " name is too long";
  if (part.find(' ') != std::string_view::npos) return std::string("the ") + which + " name holds a blank";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SelectionFault(std::string_view text) {
  if (text.size() > kLongestSelection) return "the text is too long";
  for (char c : text) {
    if (IsControl(c)) return "the text holds a control character";
    if (c == ';' || c == '=') return std::string("the text holds \"") + c + "\"";
  }
  const std::optional<SelectionParts> parts = SplitSelection(text);
  // A text refused here is never split, so a host or queue can never carry a ';' or '='.
  if (!parts) return std::nullopt;  // names no destination: the job keeps its first one
  if (auto fault = PartFault(parts->host, "host")) return fault;
  return PartFault(parts->queue, "queue");
}

}  // namespace jobwarden::slp
