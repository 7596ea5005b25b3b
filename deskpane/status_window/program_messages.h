#pragma once
// The program's messages, as the application-wide handler receives them from the thread's queue:
// the library's broadcasts (registered messages whose ids are fetched at the start), the posts of
// another instance, and the program's own posts. What a message asks of the status window goes
// to it through StatusWindowNotes; the wizards' latch and the SLP pick are kept here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ipc/message.h"

namespace deskpane {

class MessagePump;

inline constexpr std::uint32_t UM_FIRSTRUN = platform::ipc::WM_USER + 28;
inline constexpr std::uint32_t UM_SLPPICK = platform::ipc::WM_USER + 29;

// The dialogs that other parts of the program bring; each runs modally and returns when closed.
struct StatusWindowDialogs {
  std::function<bool()> port_wizard;  // true when it closed with OK
  std::function<void()> printer_wizard;
  std::function<void(std::uint32_t job, std::uint32_t thread)> slp_picker;
  // The port wizard on one queue's properties, found by the queue's id (names may repeat); true
  // when it closed with OK.
  std::function<bool(std::uint32_t queue)> queue_wizard;
};

// What the messages ask of the status window.
class StatusWindowNotes {
 public:
  virtual void job_added() = 0;
  // Every job may have changed: the list is read anew.
  virtual void jobs_stale() = 0;
  // 0 or an id out of range: the store did not say which job changed.
  virtual void job_status_changed(std::uint64_t job) = 0;
  virtual void job_released() = 0;
  virtual void host_activated(std::uint64_t job) = 0;
  // The configuration changed: the queues are read anew.
  virtual void queues_changed() = 0;
  virtual void show_in_front() = 0;

 protected:
  ~StatusWindowNotes() = default;
};

class ProgramMessages {
 public:
  // Fetches the ids of the library's messages.
  ProgramMessages(StatusWindowNotes& window, MessagePump& pump, const StatusWindowDialogs& dialogs);

  // Takes the thread's messages from now on and the command line's items; asks for the first-run
  // wizards when `first_run`.
  void start(const std::vector<std::string>& arguments, bool first_run);
  // The application-wide handler: every message of the thread's queue passes here.
  void AppMessage(const platform::ipc::Message& message);

  std::uint32_t ui_message_id() const { return UIMessage_; }
  std::uint32_t slp_message_id() const { return SLPMessage_; }
  std::uint32_t vp_wizard_message_id() const { return VPWizMessage_; }
  std::uint32_t setup_wizard_message_id() const { return SetupWizMessage_; }

  // Runs `open` unless a wizard (or an import or export) is open already: the latch holds while
  // it runs, so that no second one opens over it.
  void open_wizard_once(const std::function<void()>& open);
  // The port wizard; the window takes up what it changed.
  void run_port_wizard();

 private:
  void dispatch(const platform::ipc::Message& message);
  void handle_ui_message(std::uint64_t wparam, std::uint64_t lparam);
  void handle_slp_message(std::uint64_t wparam, std::uint64_t lparam);
  void HandleCmdLineMessage(std::uint64_t wparam);
  void RunFirstRunWizards();
  void OpenSlpPicker();

  StatusWindowNotes& window_;
  MessagePump& pump_;
  const StatusWindowDialogs& dialogs_;
  std::uint32_t UIMessage_ = 0;
  std::uint32_t SLPMessage_ = 0;
  std::uint32_t SetupWizMessage_ = 0;
  std::uint32_t VPWizMessage_ = 0;
  bool WizardLatch_ = false;
  std::uint32_t SlpJob_ = 0;
  std::uint32_t SlpThread_ = 0;
  bool slp_pick_posted_ = false;
};

}  // namespace deskpane
