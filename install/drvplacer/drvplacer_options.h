#pragma once
// Drvplacer's command line. Options are whole arguments after the program path, after '-' or
// '/', recognised by their first two letters in any case:
//   -AP <name>   add the printer <name> on the port "Pella" with the PostScript driver
//   -AG[D]       install the driver (checks that CUPS offers its model)
//   -RB <name>   remove the printer <name> (and its driver)
//   -DP, -DD [<name>]   accepted, no work
//   -DL [<ms>]   wait that long (1000 without a number), then end without any work
// A printer name is the next argument exactly as given, never read as an option. The mode is
// the first of AG, AP, DP, DD and RB that was given. "RegServer"/"UnregServer" are the frame's.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace drvplacer {

enum class Mode { None, AddDriver, AddPrinter, DeletePrinter, DeleteDriver, RemoveBoth };

inline constexpr std::size_t kMaxPrinterName = 50;  // characters

struct Request {
  Mode mode = Mode::None;
  std::string printer;
  std::optional<std::uint32_t> delay_ms;  // set by DL: wait, then end without work
};

// The request, or nothing with the reason of the usage error in `error`.
[[nodiscard]] std::optional<Request> parse_request(std::span<const std::string> args, std::string& error);

}  // namespace drvplacer
