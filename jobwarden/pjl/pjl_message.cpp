#include "jobwarden/pjl/pjl_message.h"

namespace jobwarden::pjl {

namespace {
constexpr std::string_view kPjlPrefix = "@PJL ";
constexpr char kFormFeed = '\f';

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<std::string> NextPjlMessage(std::string& text) {
  if (text.starts_with(kPjlPrefix) || text.size() < kPjlPrefix.size()) {
    const std::size_t end = text.find(kFormFeed);
    if (end == std::string::npos) return std::nullopt;
    std::string message = text.substr(0, end);
    text.erase(0, end + 1);
    return message;
  }
  const std::size_t next = text.find(kPjlPrefix);
  std::string message = text.substr(0, next);
  text.erase(0, next == std::string::npos ? text.size() : next);
  return message;
}

std::optional<std::string_view> NextLine(std::string_view text, std::size_t& position) {
  if (position >= text.size()) return std::nullopt;
  const std::size_t end = text.find('\n', position);
  std::string_view line = text.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
  position = end == std::string_view::npos ? text.size() : end + 1;
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool MatchesLines(std::string_view pattern, std::string_view message) {
  std::size_t p = 0, m = 0;
  for (;;) {
    const std::optional<std::string_view> want = NextLine(pattern, p);
    const std::optional<std::string_view> got = NextLine(message, m);
    if (!want || !got) return true;
    if (*want != *got) return false;
  }
}

bool IsDeviceNotice(std::string_view message) {
  std::size_t position = 0;
  const std::optional<std::string_view> first = NextLine(message, position);
  if (!first || *first != "@PJL USTATUS DEVICE") return false;
  const std::optional<std::string_view> second = NextLine(message, position);
  return second && (*second == "CODE=10010" || *second == "CODE=30010");
}

}  // namespace jobwarden::pjl
