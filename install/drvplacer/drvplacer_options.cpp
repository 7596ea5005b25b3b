/*
 * Turns the command line into a Request by one scan from args[1]. Each argument must be an option,
 * matched by its first two letters ignoring case, and a printer name is the whole following
 * argument. DP, RB or DD ends the scan. The mode is then chosen by fixed priority: AG, then AP,
 * then the delete option.
 */
#include "install/drvplacer/drvplacer_options.h"

#include <strings.h>

#include <charconv>
#include <string_view>

#include "install/devlister/printer_naming.h"
#include "platform/text/utf8.h"
#include "program_frame/option_scan.h"

namespace drvplacer {
namespace {

bool begins_with(std::string_view name, std::string_view letters) {
  // Only the first letters.size() bytes are compared, so "apx" begins with "AP".
  return name.size() >= letters.size() && ::strncasecmp(name.data(), letters.data(), letters.size()) == 0;
}

// The printer name in args[at]; nothing with the reason when it is missing or not acceptable.
std::optional<std::string> printer_name(std::span<const std::string> args, std::size_t at, std::string_view option,
                                        std::string& error) {
  if (at >= args.size()) {
    error = "-" + std::string(option) + " needs a printer name as the next argument";
    return std::nullopt;
  }
  const std::string& name = args[at];
  if (name.empty()) {
    error = "the printer name is empty";
  } else if (!devlister::is_clean_text(name)) {
    error = "the printer name is not valid UTF-8 text";
  } else if (platform::text::character_count(name) > kMaxPrinterName) {
    error = "the printer name \"" + name + "\" is longer than " + std::to_string(kMaxPrinterName) + " characters";
  } else {
    return name;
  }
  return std::nullopt;
}

// A delay given as the argument after DL ("2000", also "-2000" or "/2000").
std::optional<std::uint32_t> delay_in(std::string_view text) {
  // One leading '-' or '/' is dropped. "/2000" gives 2000, while "--5" or "" gives nothing.
  if (!text.empty() && (text.front() == '-' || text.front() == '/')) text.remove_prefix(1);
  std::uint32_t value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Request> parse_request(std::span<const std::string> args, std::string& error) {
  Request request;
  bool add_driver = false, add_printer = false;
  std::optional<Mode> deleting;
  for (std::size_t at = 1; at < args.size(); ++at) {
    auto name = program_frame::option_name(args[at]);
    if (!name) {
      error = "unexpected argument \"" + args[at] + "\" (a printer name with blanks must be one argument)";
      return std::nullopt;
    }
    if (begins_with(*name, "AP")) {
      auto printer = printer_name(args, at + 1, "AP", error);
      if (!printer) return std::nullopt;
      request.printer = *printer;
      add_printer = true;
      ++at;
    } else if (begins_with(*name, "AG")) {
      add_driver = true;
    } else if (begins_with(*name, "DP") || begins_with(*name, "RB") || begins_with(*name, "DD")) {
      const bool removing = begins_with(*name, "RB");
      deleting = removing ? Mode::RemoveBoth : begins_with(*name, "DP") ? Mode::DeletePrinter : Mode::DeleteDriver;
      // For DP and DD, a name is read only if one follows; RB always requires it. A name given
      // after AP wins over this one.
      if (at + 1 < args.size() || removing) {
        auto printer = printer_name(args, at + 1, name->substr(0, 2), error);
        if (!printer) return std::nullopt;
        if (!add_printer) request.printer = *printer;
      }
      break;  // the scan ends here
    } else if (begins_with(*name, "DL")) {
      request.delay_ms = 1000;
      // A following argument that is not a number is left for the next turn of the loop, and the
      // delay stays at 1000.
      if (at + 1 < args.size())
        if (auto delay = delay_in(args[at + 1])) {
          request.delay_ms = delay;
          ++at;
        }
    }
    // Any other option (such as -Embedding) is skipped.
  }
  // For example, "-AG -AP X" gives AddDriver, while "-RB X -AG" gives RemoveBoth because the scan
  // stopped at RB.
  if (add_driver)
    request.mode = Mode::AddDriver;
  else if (add_printer)
    request.mode = Mode::AddPrinter;
  else if (deleting)
    request.mode = *deleting;
  return request;
}

}  // namespace drvplacer
