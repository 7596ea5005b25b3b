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
  if (!box.caption.empty()) line += box.caption + ": ";
  for (char c : box.text) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line;
}

Answer StderrProvider::show(const Box& box) {
  write_all(fd_, line_of(box) + "\n");
  return first_button(box.buttons);
}

}  // namespace platform::msgbox
