// Hookport: installs the port monitor and its port into CUPS ("-AP"), or removes them again
// ("-DP"), through Portwright's MonSetup. Exit code 0, or 1 with the reason on stderr.

#include <string>
#include <vector>

#include "install/hookport/hookport_options.h"
#include "install/hookport/hookport_task.h"
#include "notify/frame/server_frame.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  notify::ServerFrame frame(notify::hookport_program(), {});
  return frame.main(args, [&](notify::ServerFrame&) { return hookport::run_task(hookport::mode_of(args)); });
}
