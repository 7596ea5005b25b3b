/*
 * Reads only args[1] and returns what follows its second dollar sign.
 */
#include "notify/noticeshow/notice_text.h"

#include <string_view>

namespace noticeshow {

std::optional<std::string> notice_text(std::span<const std::string> args) {
  if (args.size() < 2) return std::nullopt;
  const std::string_view argument = args[1];
  const std::size_t first = argument.find('$');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = argument.find('$', first + 1);
  // "x$skipped$text" gives first=1, second=9 and returns "text"; for "$$", second=1 and second+1
  // equals the size 2, so there is nothing.
  if (second == std::string_view::npos || second + 1 == argument.size()) return std::nullopt;
  return std::string(argument.substr(second + 1));
}

}  // namespace noticeshow
