// Msgrelay: the local server of the class MsgBoxer. Started by a client (or by hand), it shows
// each text that a client hands it and ends once no client has used it for five seconds.

#include <optional>
#include <string>
#include <vector>

#include "notify/desktop/desktop_boxes.h"
#include "notify/frame/option_scan.h"
#include "notify/frame/server_frame.h"
#include "notify/msgrelay/msgboxer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // Registering needs no display; serving needs the boxes until the last client is gone.
  std::optional<notify::DesktopBoxes> boxes;
  if (notify::registration_switch(args) == notify::RegistrationSwitch::None) boxes.emplace(argc, argv);
  notify::ServerFrame frame(notify::msgrelay_program(), {msgrelay::msgboxer_class()});
  return frame.main(args, [](notify::ServerFrame& running) { return running.run_message_loop(); });
}
