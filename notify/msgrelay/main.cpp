// Msgrelay: the local server of the class MsgBoxer. Started by a client (or by hand), it shows
// each text that a client hands it and ends once no client has used it for five seconds.

#include <optional>
#include <string>
#include <vector>

#include "notify/desktop/desktop_boxes.h"
#include "notify/msgrelay/msgboxer.h"
#include "notify/msgrelay/msgrelay_program.h"
#include "program_frame/option_scan.h"
#include "program_frame/server_frame.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // Registering needs no display; serving needs the boxes until the last client is gone.
  std::optional<notify::DesktopBoxes> boxes;
  if (program_frame::registration_switch(args) == program_frame::RegistrationSwitch::None) boxes.emplace(argc, argv);
  program_frame::ServerFrame frame(msgrelay::kProgram, {msgrelay::msgboxer_class()});
  return frame.main(args, [](program_frame::ServerFrame& running) { return running.run_message_loop(); });
}
