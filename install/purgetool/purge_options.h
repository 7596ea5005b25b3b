#pragma once
// Purgetool's command line. Options are whole arguments after the program path, '-' or '/'
// and a name in any letter case: "S" keeps the spool folder; "DP" removes only the folder
// tree named by the next argument, an absolute path. Anything else (an unknown option, "DP"
// without its folder, a relative or empty folder, a stray argument) is a usage error: a
// mistyped command line never becomes a full purge. "RegServer" and "UnregServer" belong to
// the program frame and are let through.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace purgetool {

struct PurgeOptions {
  bool keep_spool = false;                      // "S"
  std::optional<std::filesystem::path> folder;  // "DP <folder>": folder mode
};

// The options, or nothing with the reason in `problem`.
[[nodiscard]] std::optional<PurgeOptions> parse_options(std::span<const std::string> args, std::string& problem);

inline constexpr const char* kUsage =
    "Usage: purgetool [-S]\n"
    "       purgetool -DP <folder>\n"
    "Removes the installation: closes the management program, removes the spool folder (kept with -S)\n"
    "and the machine's product key. With -DP, removes only the folder tree <folder> (an absolute path).\n";

}  // namespace purgetool
