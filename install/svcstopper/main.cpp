// Svcstopper: stops the print spooler ("-Stop"), or starts it and the SLP client service
// ("-Start"), for the set-up; "-RegServer" and "-UnregServer" register the program. Exit code:
// the registration's, else 0, or 1 when a stop or start failed (the reason on stderr).

#include <string>
#include <vector>

#include "install/svcstopper/reg_utils.h"
#include "install/svcstopper/service_switch.h"
#include "install/svcstopper/switch_request.h"
#include "platform/identity/credentials.h"
#include "platform/service/process_runner.h"
#include "platform/service/service_control.h"
#include "program_frame/server_frame.h"

// Who Svcstopper is in the registry.
constexpr program_frame::ServerProgram kProgram{"Svcstopper", "{D31B84F1-E145-11D2-88CA-00A0C9E3CFC3}", "SVCSTOPPERLib",
                                                "{D31B84F0-E145-11D2-88CA-00A0C9E3CFC3}"};

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const svcstopper::SwitchRequest request = svcstopper::scan_switches(args);
  program_frame::ServerFrame frame(kProgram, {});
  int exit_code = 0;
  if (request == svcstopper::SwitchRequest::Register || request == svcstopper::SwitchRequest::Unregister)
    exit_code = frame.main(args, {});
  else
    frame.run({});  // no work of its own: the switch comes after the frame's run
  platform::service::ProcessRunner runner;
  platform::service::ServiceControl control(runner, platform::service::running_init_system());
  svcstopper::RegUtils utils(control);
  int switched = svcstopper::switch_services(request, utils, platform::identity::effective_uid() == 0);
  return exit_code != 0 ? exit_code : switched;
}
