// Purgetool: removes an installation for the set-up (see purge_run.h), or with "-DP <folder>"
// only that folder tree; "-RegServer" and "-UnregServer" register the program. Exit code: the
// registration's, 2 for a usage error, 1 when something could not be removed (the reason on
// stderr), else 0.

#include <cstdio>
#include <string>
#include <vector>

#include "install/purgetool/purge_options.h"
#include "install/purgetool/purge_run.h"
#include "notify/frame/option_scan.h"
#include "notify/frame/server_frame.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  notify::ServerFrame frame(notify::purgetool_program(), {});
  if (notify::registration_switch(args) != notify::RegistrationSwitch::None) return frame.main(args, {});
  std::string problem;
  auto options = purgetool::parse_options(args, problem);
  if (!options) {
    std::fprintf(stderr, "Purgetool: %s\n%s", problem.c_str(), purgetool::kUsage);
    return 2;
  }
  return frame.main(args, [&](notify::ServerFrame&) { return purgetool::purge(*options); });
}
