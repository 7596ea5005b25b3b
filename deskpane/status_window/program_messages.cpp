#include "deskpane/status_window/program_messages.h"

#include <QApplication>

#include <exception>

#include "deskpane/gen_funcs/gen_funcs.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/instance/single_instance.h"
#include "deskpane/settings/product_key.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

// The command line's items; no item asks for anything yet.
void HandleCmdLineItems(const std::vector<NameNumber>& items) { (void)items; }

void show_error(const std::string& text) {
  platform::msgbox::show({"Pellanor", text, platform::msgbox::Icon::Error, platform::msgbox::Buttons::Ok});
}

}  // namespace

ProgramMessages::ProgramMessages(StatusWindowNotes& window, MessagePump& pump, const StatusWindowDialogs& dialogs)
    : window_(window), pump_(pump), dialogs_(dialogs) {
  qsaGetUIMessage(&UIMessage_);
  qsaGetSLPMessage(&SLPMessage_);
  qsaGetDoSetupWizMessage(&SetupWizMessage_);
  qsaGetDoVPWizMessage(&VPWizMessage_);
}

void ProgramMessages::start(const std::vector<std::string>& arguments, bool first_run) {
  pump_.set_handler([this](const platform::ipc::Message& message) { AppMessage(message); });
  HandleCmdLineItems(parse_name_number_list(join_arguments(arguments)));
  if (first_run) pump_.post(UM_FIRSTRUN);
}

void ProgramMessages::AppMessage(const platform::ipc::Message& message) {
  try {
    dispatch(message);
  } catch (const std::exception& error) {
    show_error(error.what());
  }
}

void ProgramMessages::dispatch(const platform::ipc::Message& message) {
  const std::uint32_t id = message.message;
  if (id == platform::ipc::WM_CLOSE) {
    QApplication::quit();
  } else if (id == UM_CMDLINE) {
    HandleCmdLineMessage(message.wparam);
  } else if (id == UM_FIRSTRUN) {
    RunFirstRunWizards();
  } else if (id == UM_SLPPICK) {
    OpenSlpPicker();
  } else if (id == 0) {
    // a registered message whose id could not be fetched matches nothing
  } else if (id == UIMessage_) {
    handle_ui_message(message.wparam, message.lparam);
  } else if (id == SLPMessage_) {
    handle_slp_message(message.wparam, message.lparam);
  } else if (id == SetupWizMessage_) {
    open_wizard_once(dialogs_.printer_wizard);
  } else if (id == VPWizMessage_) {
    open_wizard_once([this] { run_port_wizard(); });
  }
}

void ProgramMessages::handle_ui_message(std::uint64_t wparam, std::uint64_t lparam) {
  switch (wparam) {
    case UI_NOTE_JOB_ADDED: window_.job_added(); break;
    case UI_NOTE_REFRESH: window_.jobs_stale(); break;
    case UI_NOTE_JOB_STATUS: window_.job_status_changed(lparam); break;
    case UI_NOTE_JOB_RELEASED: window_.job_released(); break;
    case UI_NOTE_HOST_ACTIVATED: window_.host_activated(lparam); break;
    default: break;
  }
}

// A pick needs the task manager's thread and the job; the library sends the thread (2) before
// the job (21). A job that arrives first waits for its thread, and a later request replaces a
// job still waiting, so one lost thread message cannot block every later prompt. While a
// picker is on its way or open, further requests are ignored.
void ProgramMessages::handle_slp_message(std::uint64_t wparam, std::uint64_t lparam) {
  if (slp_pick_posted_) return;
  if (wparam == SLP_NOTE_TM_THREAD) {
    SlpThread_ = static_cast<std::uint32_t>(lparam);
  } else if (wparam == SLP_NOTE_PICK_REQUEST) {
    SlpJob_ = static_cast<std::uint32_t>(lparam);
  } else {
    return;
  }
  if (SlpJob_ != 0 && SlpThread_ != 0) {
    slp_pick_posted_ = true;
    pump_.post(UM_SLPPICK);
  }
}

void ProgramMessages::OpenSlpPicker() {
  if (SlpJob_ != 0 && dialogs_.slp_picker) dialogs_.slp_picker(SlpJob_, SlpThread_);
  SlpJob_ = 0;
  SlpThread_ = 0;
  slp_pick_posted_ = false;
}

void ProgramMessages::open_wizard_once(const std::function<void()>& open) {
  if (WizardLatch_) return;
  WizardLatch_ = true;
  struct Release {
    bool& latch;
    ~Release() { latch = false; }
  } release{WizardLatch_};
  if (open) open();
}

void ProgramMessages::run_port_wizard() {
  if (!dialogs_.port_wizard || !dialogs_.port_wizard()) return;
  window_.queues_changed();
}

void ProgramMessages::HandleCmdLineMessage(std::uint64_t wparam) {
  if (wparam == 1) {
    if (const auto text = read_cmd_line(); text && !text->empty()) HandleCmdLineItems(parse_name_number_list(*text));
  }
  window_.show_in_front();
}

void ProgramMessages::RunFirstRunWizards() {
  clear_first_run();
  open_wizard_once([this] {
    run_port_wizard();
    if (dialogs_.printer_wizard) dialogs_.printer_wizard();
  });
}

}  // namespace deskpane
