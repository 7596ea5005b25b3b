// Noticeshow: shows the text given after the two dollar signs of its first argument, through Msgrelay's
// MsgBoxer, and ends once the box is closed. Exit code 0, or 1 when the text could not be
// shown (the reason, with its code, on stderr).

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "notify/desktop/desktop_boxes.h"
#include "notify/noticeshow/notice_task.h"
#include "notify/noticeshow/notice_text.h"
#include "notify/noticeshow/noticeshow_program.h"
#include "program_frame/server_frame.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  program_frame::ServerFrame frame(noticeshow::kProgram, {});
  return frame.main(args, [&](program_frame::ServerFrame&) {
    std::optional<std::string> text = noticeshow::notice_text(args);
    if (!text) return 0;
    notify::DesktopBoxes boxes(argc, argv);  // for the failure box
    platform::com::HRESULT hr = noticeshow::show_notice(*text);
    if (platform::com::succeeded(hr)) return 0;
    std::fprintf(stderr, "Noticeshow: the text could not be shown: %s %s\n", platform::com::hex(hr).c_str(),
                 platform::com::error_message(hr).c_str());
    return 1;
  });
}
