#include "notify/noticeshow/notice_text.h"

#include <string_view>

namespace noticeshow {

std::optional<std::string> notice_text(std::span<const std::string> args) {
  constexpr std::string_view kMark = "$$";
  if (args.size() < 2 || !args[1].starts_with(kMark) || args[1].size() == kMark.size()) return std::nullopt;
  return args[1].substr(kMark.size());
}

}  // namespace noticeshow
