// Hookport: installs the port monitor and its port into CUPS ("-AP"), or removes them again
// ("-DP"), through Portwright's MonSetup. Exit code 0, or 1 with the reason on stderr.

#include <string>
#include <vector>

#include "install/hookport/hookport_options.h"
#include "install/hookport/hookport_task.h"
#include "program_frame/server_frame.h"

// Who Hookport is in the registry.
constexpr program_frame::ServerProgram kProgram{"Hookport", "{4281DA7C-6FF4-4498-886D-3EE8E29C6978}", "HOOKPORTLib",
                                                "{EB28CC62-CF03-42F9-9394-F0ACDA796691}"};

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  program_frame::ServerFrame frame(kProgram, {});
  return frame.main(args, [&](program_frame::ServerFrame&) { return hookport::run_task(hookport::mode_of(args)); });
}
