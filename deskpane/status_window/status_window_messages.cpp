// The start of the program's work, the messages of the thread's queue, and the timer.

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <exception>

#include "deskpane/gen_funcs/gen_funcs.h"
#include "deskpane/instance/host_name.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/instance/single_instance.h"
#include "deskpane/settings/app_settings.h"
#include "deskpane/settings/product_key.h"
#include "deskpane/status_window/exe_folder.h"
#include "deskpane/status_window/status_window.h"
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

void TfrmQSAStatus::FormCreate(const std::vector<std::string>& arguments) {
  store_host_name(local_host_name());
  qsaGetUIMessage(&UIMessage_);
  qsaGetSLPMessage(&SLPMessage_);
  qsaGetDoSetupWizMessage(&SetupWizMessage_);
  qsaGetDoVPWizMessage(&VPWizMessage_);
  WizardLatch_ = false;
  qsaStartupTM();
  AutoDeleteJobs();
  ShownJob_ = 0;
  AutoFollow_ = true;
  ExeDir_ = exe_folder(QCoreApplication::applicationFilePath().toStdString());
  NoticeshowPath_ = ExeDir_ + "/noticeshow";
  pump_.set_handler([this](const platform::ipc::Message& message) { AppMessage(message); });
  HandleCmdLineItems(parse_name_number_list(join_arguments(arguments)));
  if (cache_.QueueObjects.empty() || is_first_run()) pump_.post(UM_FIRSTRUN);
}

void TfrmQSAStatus::AppMessage(const platform::ipc::Message& message) {
  const std::uint32_t id = message.message;
  try {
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
      HandleUiMessage(message.wparam, message.lparam);
    } else if (id == SLPMessage_) {
      HandleSlpMessage(message.wparam, message.lparam);
    } else if (id == SetupWizMessage_) {
      OpenWizardOnce(dialogs_.printer_wizard);
    } else if (id == VPWizMessage_) {
      OpenWizardOnce([this] { RunPortWizard(); });
    }
  } catch (const std::exception& error) {
    show_error(error.what());
  }
}

void TfrmQSAStatus::HandleUiMessage(std::uint64_t wparam, std::uint64_t lparam) {
  switch (wparam) {
    case UI_NOTE_JOB_ADDED:
      RefreshPending_ = true;
      PendingNewJobs_ = true;
      break;
    case UI_NOTE_REFRESH: MarkListStale(); break;
    case UI_NOTE_JOB_STATUS:
      RefreshPending_ = true;
      if (lparam != 0 && lparam <= 0xFFFFFFFFu) {
        PendingJobs_.insert(static_cast<std::uint32_t>(lparam));
      } else {
        PendingFull_ = true;
      }
      if (ShownJob_ != 0 && lparam == ShownJob_) ShowJobStatus(ShownJob_);
      break;
    case UI_NOTE_JOB_RELEASED:
      ShownJob_ = 0;
      busy_.reset();
      break;
    case UI_NOTE_HOST_ACTIVATED:
      HostActivated(lparam);
      break;
    default:
      break;
  }
}

// A pick needs the task manager's thread and the job; the library sends the thread (2) before
// the job (21). A job that arrives first waits for its thread, and a later request replaces a
// job still waiting, so one lost thread message cannot block every later prompt. While a
// picker is on its way or open, further requests are ignored.
void TfrmQSAStatus::HandleSlpMessage(std::uint64_t wparam, std::uint64_t lparam) {
  if (SlpPickPosted_) return;
  if (wparam == SLP_NOTE_TM_THREAD) {
    SlpThread_ = static_cast<std::uint32_t>(lparam);
  } else if (wparam == SLP_NOTE_PICK_REQUEST) {
    SlpJob_ = static_cast<std::uint32_t>(lparam);
  } else {
    return;
  }
  if (SlpJob_ != 0 && SlpThread_ != 0) {
    SlpPickPosted_ = true;
    pump_.post(UM_SLPPICK);
  }
}

void TfrmQSAStatus::OpenSlpPicker() {
  if (SlpJob_ != 0 && dialogs_.slp_picker) dialogs_.slp_picker(SlpJob_, SlpThread_);
  SlpJob_ = 0;
  SlpThread_ = 0;
  SlpPickPosted_ = false;
}

// The latch holds while the wizard is open: a second request cannot open a wizard over it.
void TfrmQSAStatus::OpenWizardOnce(const std::function<void()>& open) {
  if (WizardLatch_) return;
  WizardLatch_ = true;
  struct Release {
    bool& latch;
    ~Release() { latch = false; }
  } release{WizardLatch_};
  if (open) open();
}

// A finished wizard has written its changes; the cache and the tree take them up.
void TfrmQSAStatus::RunPortWizard() {
  if (!dialogs_.port_wizard || !dialogs_.port_wizard()) return;
  cache_.Reload();
  FillQueueTree();
}

void TfrmQSAStatus::HandleCmdLineMessage(std::uint64_t wparam) {
  if (wparam == 1) {
    if (const auto text = read_cmd_line(); text && !text->empty()) HandleCmdLineItems(parse_name_number_list(*text));
  }
  ShowInFront();
}

void TfrmQSAStatus::RunFirstRunWizards() {
  clear_first_run();
  OpenWizardOnce([this] {
    RunPortWizard();
    if (dialogs_.printer_wizard) dialogs_.printer_wizard();
  });
}

void TfrmQSAStatus::Tick() {
  try {
    TickSteps();
    timer_errors_.succeeded();
  } catch (const std::exception& error) {
    if (timer_errors_.should_show(error.what())) show_error(error.what());
  }
}

void TfrmQSAStatus::TickSteps() {
  if (!RefreshPending_) return;
  UpdatePendingJobs();
  RefreshPending_ = false;
  const AutoDeleteSettings settings = read_auto_delete_settings();
  if (settings.on_print) AutoDeleteJobs();
  if (settings.on_count) AutoDeleteJobs();
}

}  // namespace deskpane
