#pragma once
// The text that Noticeshow shows: what follows the second dollar sign of its first argument
// after the program path ("$$text", or "x$skipped$text"). Nothing when that argument has no
// second dollar sign or nothing after it. Dollar signs of the program path count for nothing,
// and switches are never looked for inside the text.

#include <optional>
#include <span>
#include <string>

namespace noticeshow {

[[nodiscard]] std::optional<std::string> notice_text(std::span<const std::string> args);

}  // namespace noticeshow
