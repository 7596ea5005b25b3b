/*
 * Splits the printer's reply stream into messages and compares messages line by line.
 * PjlReceiveText keeps one growing buffer with a start offset for bytes not yet taken. A scan
 * offset lets repeated next calls search only newly arrived bytes for the form feed. A message
 * past kMessageLimit is thrown away, and skip_dropped discards bytes up to its form feed before
 * next looks at anything else.
 */
#include "jobwarden/pjl/pjl_message.h"

namespace jobwarden::pjl {

namespace {
constexpr std::string_view kPjlPrefix = "@PJL ";
constexpr char kFormFeed = '\f';

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

void PjlReceiveText::append(std::string_view bytes) {
  // The consumed front is let go once it is the larger part, so copies stay linear.
  if (start_ > 0 && start_ >= text_.size() / 2) {
    text_.erase(0, start_);
    start_ = 0;
  }
  text_.append(bytes);
}

// Returns the first length pending bytes and consumes skip more after them (the form feed when
// skip is 1). scanned_ goes back to 0 because the next message is scanned from its own start.
std::string PjlReceiveText::take(std::size_t length, std::size_t skip) {
  std::string message(pending().substr(0, length));
  start_ += length + skip;
  scanned_ = 0;
  return message;
}

// Drops the rest of a message that was too long; false while its form feed is still to come.
bool PjlReceiveText::skip_dropped() {
  if (!dropping_) return true;
  const std::size_t end = pending().find(kFormFeed);
  if (end == std::string_view::npos) {
    // No form feed yet, so everything pending belongs to the dropped message.
    start_ = text_.size();
    return false;
  }
  start_ += end + 1;
  dropping_ = false;
  return true;
}

std::optional<std::string> PjlReceiveText::next() {
  if (!skip_dropped()) return std::nullopt;
  const std::string_view text = pending();
  // A text shorter than the prefix may still grow into one, so it waits for a form feed. Example:
  // pending ab waits, and ab plus a form feed gives ab.
  if (text.starts_with(kPjlPrefix) || text.size() < kPjlPrefix.size()) {
    const std::size_t end = text.find(kFormFeed, scanned_);
    if (end != std::string_view::npos) return take(end, 1);
    scanned_ = text.size();
    if (text.size() > kMessageLimit) {
      start_ = text_.size();
      scanned_ = 0;
      dropping_ = true;
      ++dropped_;
    }
    return std::nullopt;
  }
  // Other bytes run up to the next @PJL, or to the end, and are handed out at once without a form
  // feed.
  const std::size_t prefix_at = text.find(kPjlPrefix);
  return take(prefix_at == std::string_view::npos ? text.size() : prefix_at, 0);
}

std::optional<std::string_view> NextLine(std::string_view text, std::size_t& position) {
  if (position >= text.size()) return std::nullopt;
  const std::size_t end = text.find('\n', position);
  std::string_view line =
      text.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
  position = end == std::string_view::npos ? text.size() : end + 1;
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

// Example: a pattern of lines A and B against a message of line A alone is true, and an empty
// pattern is true for every message.
bool matches_lines(std::string_view pattern, std::string_view message) {
  std::size_t p = 0, m = 0;
  for (;;) {
    const std::optional<std::string_view> want = NextLine(pattern, p);
    const std::optional<std::string_view> got = NextLine(message, m);
    if (!want || !got) return true;
    if (*want != *got) return false;
  }
}

bool is_device_notice(std::string_view message) {
  std::size_t position = 0;
  const std::optional<std::string_view> first = NextLine(message, position);
  if (!first || *first != "@PJL USTATUS DEVICE") return false;
  const std::optional<std::string_view> second = NextLine(message, position);
  return second && (*second == "CODE=10010" || *second == "CODE=30010");
}

}  // namespace jobwarden::pjl
