/*
 * Starts the program. run_deskpane lets decide_start choose between two paths: it either hands the
 * arguments to an instance already running, which ends this start with 0, or it becomes the first
 * instance. The first instance builds the Qt application and runs it until it is told to end. Any
 * failure to start is reported on stderr with exit code 1.
 */
#include "deskpane/app/program.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "deskpane/app/program_boxes.h"
#include "deskpane/app/program_dialogs.h"
#include "deskpane/app/termination_watch.h"
#include "deskpane/cache/object_manager.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/instance/single_instance.h"
#include "deskpane/slp_picker/slp_picker_host.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tray/tray_host.h"
#include "platform/ipc/window_registry.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

// How long a second start waits for a first one that is still starting.
constexpr std::chrono::seconds kHandOverPatience{10};

int run_first_instance(int argc, char** argv, const std::vector<std::string>& arguments) {
  QApplication application(argc, argv);
  application.setApplicationName("Pellanor");
  // The event loop keeps running after the last window closes; it ends only when an end is asked
  // for.
  application.setQuitOnLastWindowClosed(false);
  // Declared after the application and so destroyed before it, the Qt box provider is installed
  // and removed while QApplication exists.
  const ProgramBoxes boxes;
  std::error_code ec;
  // Caught before any window registers, so that no signal can leave a registration behind.
  auto termination = TerminationWatch::create(end_on_request, ec);
  if (!termination) {
    std::fprintf(stderr, "deskpane: cannot catch the termination signals: %s\n", ec.message().c_str());
    return 1;
  }
  auto pump = MessagePump::create(ec);
  if (!pump) {
    std::fprintf(stderr, "deskpane: cannot create the message queue: %s\n", ec.message().c_str());
    return 1;
  }
  auto application_window =
      platform::ipc::WindowRegistration::create(pump->queue(), kApplicationClass, kApplicationTitle, ec);
  qsaInitialize(QSA_API_VERSION);
  int code = 0;
  {
    // These live in an inner block so that all of them are destroyed, the tray first, before
    // qsaDeInitialize; the pump outlives the status window that refers to it.
    TcvnObjectMgr cache;
    SlpPickerHost picker;
    StatusWindowDialogs dialogs = program_dialogs(cache);
    // The picker is captured by reference and is declared before the status window, so it outlives
    // the window that holds this callback.
    dialogs.slp_picker = [&picker](std::uint32_t job, std::uint32_t thread) { picker.open(job, thread); };
    TfrmQSAStatus status_window(cache, *pump, arguments, std::move(dialogs));
    TfrmParent tray(status_window);
    tray.Start();
    // A signal during the start may already have asked for the end, and Qt ignores a quit asked
    // for before exec, so the loop is skipped and the code stays 0.
    if (!termination->requested()) code = QApplication::exec();
  }
  qsaDeInitialize();
  return code;
}

}  // namespace

int run_deskpane(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Only the arguments after the program name are joined and offered; a first instance that is
  // still starting is waited for up to ten seconds.
  StartDecision start = decide_start(join_arguments(arguments), kHandOverPatience);
  if (start.handed_over) return 0;
  if (!start.lock) {
    std::fprintf(stderr, "deskpane: %s\n", start.error.c_str());
    return 1;
  }
  return run_first_instance(argc, argv, arguments);
}

}  // namespace deskpane
