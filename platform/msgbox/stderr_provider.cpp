#include <cerrno>

#include <unistd.h>

#include "platform/msgbox/msgbox.h"

namespace platform::msgbox {
namespace {

std::string_view prefix_of(Icon icon) {
  switch (icon) {
    case Icon::Error: return "ERROR: ";
    case Icon::Warning: return "WARNING: ";
    default: return "INFO: ";
  }
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody to tell; a box never fails its caller
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// Line breaks become blanks, in the caption as in the text: a reader that takes each line by
// its prefix must never see a second line come out of one box.
void append_one_line(std::string_view text, std::string& line) {
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
}

}  // namespace

Answer first_button(Buttons buttons) {
  switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    default: return Answer::Ok;
  }
}

std::string line_of(const Box& box) {
  std::string line(prefix_of(box.icon));
  if (!box.caption.empty()) {
    append_one_line(box.caption, line);
    line += ": ";
  }
  append_one_line(box.text, line);
  return line;
}

Answer StderrProvider::show(const Box& box) {
  write_all(fd_, line_of(box) + "\n");
  return first_button(box.buttons);
}

}  // namespace platform::msgbox
