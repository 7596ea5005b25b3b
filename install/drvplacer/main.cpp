// Drvplacer: installs the PostScript driver ("-AGD"), adds a printer on our port ("-AP name")
// or removes one ("-RB name"), through Devlister's cPrntrUtils. Exit code 0; 1 when the work
// failed and 2 for a wrong command line, with the reason on stderr.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "install/drvplacer/drvplacer_options.h"
#include "install/drvplacer/drvplacer_task.h"
#include "program_frame/server_frame.h"

namespace {

// Who Drvplacer is in the registry.
constexpr program_frame::ServerProgram kProgram{"Drvplacer", "{98C56002-3DC5-11D3-8405-00A0C9E3CFC3}", "DRVPLACERLib",
                                                "{98C56001-3DC5-11D3-8405-00A0C9E3CFC3}"};

constexpr int kUsageError = 2;

int work(const std::vector<std::string>& args) {
  std::string error;
  auto request = drvplacer::parse_request(args, error);
  if (!request) {
    std::fprintf(stderr, "Drvplacer: %s.\nUsage: drvplacer -AGD | -AP <printer name> | -RB <printer name>\n",
                 error.c_str());
    return kUsageError;
  }
  if (request->delay_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(*request->delay_ms));
    return 0;
  }
  return drvplacer::run_task(*request);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  program_frame::ServerFrame frame(kProgram, {});
  return frame.main(args, [&](program_frame::ServerFrame&) { return work(args); });
}
