#pragma once
// The printer's side of a PJL conversation arrives as a byte stream; these cut it into
// messages (a form feed ends one) and compare messages with patterns line by line.

#include <optional>
#include <string>
#include <string_view>

namespace jobwarden::pjl {

// The bytes the printer sent and no message took yet. Each byte is scanned once, and a
// message that grows past the limit without its form feed is dropped up to that form feed:
// a printer that never ends its message costs neither memory nor time.
class PjlReceiveText {
 public:
  static constexpr std::size_t kMessageLimit = 64 * 1024;

  void append(std::string_view bytes);
  // The next complete message; none until its form feed came. Bytes before a "@PJL " are a
  // message of their own (the caller drops what no goal takes).
  [[nodiscard]] std::optional<std::string> next();
  // How many messages were dropped for their length.
  std::size_t dropped() const { return dropped_; }
  std::size_t size() const { return text_.size() - start_; }

 private:
  std::string_view pending() const { return std::string_view(text_).substr(start_); }
  std::string take(std::size_t length, std::size_t skip);
  [[nodiscard]] bool skip_dropped();

  std::string text_;
  std::size_t start_ = 0;    // where the pending bytes begin
  std::size_t scanned_ = 0;  // pending bytes known to hold no form feed
  bool dropping_ = false;    // inside a message that was too long
  std::size_t dropped_ = 0;
};

// The next line of `text` from `position` (advanced past its line feed), without a CR before
// the line feed and without trailing white space; none when the text has run out.
[[nodiscard]] std::optional<std::string_view> NextLine(std::string_view text, std::size_t& position);

// The lines of both compare equal until one of the two runs out of lines.
[[nodiscard]] bool matches_lines(std::string_view pattern, std::string_view message);

// A device-status notice ("CODE=10010" or "CODE=30010") that asks for the echoes again and
// ends the job watcher.
[[nodiscard]] bool is_device_notice(std::string_view message);

}  // namespace jobwarden::pjl
