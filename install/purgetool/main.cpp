// Purgetool: removes an installation for the set-up (see purge_run.h), or with "-DP <folder>"
// only that folder tree; "-RegServer" and "-UnregServer" register the program. Exit code: the
// registration's, 2 for a usage error, 1 when something could not be removed (the reason on
// stderr), else 0.

#include <cstdio>
#include <string>
#include <vector>

#include "install/purgetool/purge_options.h"
#include "install/purgetool/purge_run.h"
#include "program_frame/option_scan.h"
#include "program_frame/server_frame.h"

// Who Purgetool is in the registry.
constexpr program_frame::ServerProgram kProgram{"Purgetool", "{A6716BA2-EB69-11D2-88FC-00A0C9E3CFC3}", "PURGETOOLLib",
                                                "{A6716BA1-EB69-11D2-88FC-00A0C9E3CFC3}"};

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  program_frame::ServerFrame frame(kProgram, {});
  if (program_frame::registration_switch(args) != program_frame::RegistrationSwitch::None) return frame.main(args, {});
  std::string problem;
  auto options = purgetool::parse_options(args, problem);
  if (!options) {
    std::fprintf(stderr, "Purgetool: %s\n%s", problem.c_str(), purgetool::kUsage);
    return 2;
  }
  return frame.main(args, [&](program_frame::ServerFrame&) { return purgetool::purge(*options); });
}
