/*
 * Walks the arguments after the program path once and stops at the first one it cannot use.
 */
#include "install/purgetool/purge_options.h"

#include "program_frame/option_scan.h"

namespace purgetool {

std::optional<PurgeOptions> parse_options(std::span<const std::string> args, std::string& problem) {
  PurgeOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // An argument that option_name does not read as an option, such as "stray", ends the scan.
    auto name = program_frame::option_name(args[i]);
    if (!name) {
      problem = "unexpected argument \"" + args[i] + "\"";
      return std::nullopt;
    }
    if (program_frame::option_is(*name, "S")) {
      options.keep_spool = true;
    } else if (program_frame::option_is(*name, "DP")) {
      // DP takes the next argument as its folder, so that argument must exist; an empty one then
      // fails the absolute-path check.
      if (i + 1 >= args.size()) {
        problem = "the option " + args[i] + " needs a folder";
        return std::nullopt;
      }
      // A later DP replaces the folder of an earlier one.
      options.folder = std::filesystem::path(args[++i]);
      if (!options.folder->is_absolute()) {
        problem = "the folder of " + args[i - 1] + " must be an absolute path, not \"" + args[i] + "\"";
        return std::nullopt;
      }
    } else if (!program_frame::option_is(*name, "RegServer") && !program_frame::option_is(*name, "UnregServer")) {
      problem = "unknown option \"" + args[i] + "\"";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace purgetool
