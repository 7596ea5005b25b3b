/*
 * Builds the library's error text from a system error code and shows it in a message box.
 * show_api_error takes the code from errno and show_error_box from its caller. Both go through
 * error_box_text, which puts the place before the system text.
 */
#include "spoolcore/frame/error_box.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/msgbox/msgbox.h"
#include "spoolcore/spoolcore.h"

namespace spoolcore {

namespace {

constexpr std::size_t kBoxText = 256;

// Error codes of automation servers carry their own number in the low bits.
constexpr unsigned kDispatchErrorBase = 0x80040200u;

}  // namespace

std::string system_error_text(int code) {
  std::string text = std::system_category().message(code);
  // When the system has no text, a code in the automation range gets its offset, e.g. 0x80040205
  // gives "IDispatch error #5"; any other code, the base itself included, gets its hex value.
  if (text.starts_with("Unknown error")) {  // the system has no text for it
    char fallback[64];
    const auto value = static_cast<unsigned>(code);
    if (value > kDispatchErrorBase && value <= 0x8004FFFFu)
      std::snprintf(fallback, sizeof fallback, "IDispatch error #%d", static_cast<int>(value - kDispatchErrorBase));
    else
      std::snprintf(fallback, sizeof fallback, "Unknown error 0x%0lX", static_cast<unsigned long>(value));
    return fallback;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string error_box_text(const char* place, int code) {
  char text[kBoxText];
  // snprintf cuts a longer text to 255 characters plus the NUL.
  std::snprintf(text, sizeof text, "SPOOLCORE::%s Error: %s", place ? place : "", system_error_text(code).c_str());
  return text;
}

int show_api_error(const char* place) { return show_error_box(place, errno); }

int show_error_box(const char* place, int code) {
  platform::msgbox::show(
      {"Spoolcore()", error_box_text(place, code), platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok});
  return 1;
}

}  // namespace spoolcore

extern "C" SPOOLCORE_API int32_t qsaDbgError(const char* place) { return spoolcore::show_api_error(place); }
