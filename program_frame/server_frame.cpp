/*
 * Runs a server program. main either registers it, unregisters it, or runs it. Registration and
 * unregistration each happen inside one registry transaction, which is committed only when every
 * step succeeded. A run sets up a message queue and loop, starts the idle monitor, publishes the
 * classes, runs the work, and then withdraws the classes under the shutdown lock it shares with
 * the monitor. The monitor ends the loop by posting WM_QUIT to the queue, and the callback given
 * to locks_ tells the monitor of activity.
 */
#include "program_frame/server_frame.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "platform/com/module_path.h"
#include "platform/ipc/message.h"
#include "platform/registry/registry.h"
#include "program_frame/option_scan.h"

namespace program_frame {

using platform::com::HRESULT;
namespace com = platform::com;
namespace registry = platform::registry;

namespace {

// Everything a registration writes or removes, as one transaction of the machine hive.
template <typename Steps>
HRESULT in_one_transaction(Steps&& steps) {
  registry::RegKey root;
  // A failing registry status is turned into an HRESULT by reading its number as a Win32 code.
  if (registry::Status s = registry::create_key(registry::RootKey::ClassesRoot, "", root); s != registry::Status::Ok)
    return com::hresult_from_win32(static_cast<std::uint32_t>(s));
  registry::Transaction transaction(root);
  if (transaction.status() != registry::Status::Ok)
    return com::hresult_from_win32(static_cast<std::uint32_t>(transaction.status()));
  // A failed step returns before commit(), so nothing it wrote is committed. Otherwise the
  // commit's own status decides the result.
  if (HRESULT hr = steps(); com::failed(hr)) return hr;
  return com::hresult_from_win32(static_cast<std::uint32_t>(transaction.commit()));
}

}  // namespace

// The quit lambda uses queue_, which exists only after set_up_loop(). run() starts the monitor
// only after that call.
ServerFrame::ServerFrame(const ServerProgram& program, std::vector<ServedClass> classes, FrameSettings settings)
    : program_(program),
      name_(program.name),
      classes_(std::move(classes)),
      settings_(settings),
      monitor_(std::make_unique<IdleMonitor>(
          locks_, shutdown_lock_, [this] { queue_->post(platform::ipc::WM_QUIT); }, settings.idle_timeout_ms)),
      locks_([this] {
        // The check covers callbacks that arrive after run() has reset monitor_, which can happen
        // when the server's last connections unlock.
        if (monitor_) monitor_->activity();
      }) {}

ServerFrame::~ServerFrame() = default;

int ServerFrame::main(std::span<const std::string> args, const Work& work) {
  // Either registration switch ends the program without running it, and report() turns the HRESULT
  // into the exit code.
  switch (registration_switch(args)) {
    case RegistrationSwitch::Unregister: return report("unregistration", unregister_server());
    case RegistrationSwitch::Register: {
      // Without the program's own path nothing can be registered, so E_UNEXPECTED is reported
      // instead.
      std::optional<std::filesystem::path> file = com::module_path();
      return report("registration", file ? register_server(*file) : com::E_UNEXPECTED);
    }
    case RegistrationSwitch::None: break;
  }
  return run(work);
}

HRESULT ServerFrame::register_server(const std::filesystem::path& program_file) {
  // The steps run in this order: the AppID, then each class with this program as its local server,
  // then the type library, which lists the interfaces of every class. The first failure stops the
  // steps.
  return in_one_transaction([&]() -> HRESULT {
    if (HRESULT hr = com::register_app_id(app_id_entry(program_)); com::failed(hr)) return hr;
    com::TypeLibraryEntry library = type_library_entry(program_);
    library.file = program_file;
    for (ServedClass& served : classes_) {
      // This writes into classes_ itself, so the path stays in each entry after registration.
      served.entry.local_server = program_file;
      if (HRESULT hr = com::register_class(served.entry); com::failed(hr)) return hr;
      library.interfaces.insert(library.interfaces.end(), served.interfaces.begin(), served.interfaces.end());
    }
    return com::register_type_library(library);
  });
}

HRESULT ServerFrame::unregister_server() {
  // Removal follows the same order as registration. The interfaces are still gathered so that the
  // type library's removal has the same list as its registration.
  return in_one_transaction([&]() -> HRESULT {
    if (HRESULT hr = com::unregister_app_id(app_id_entry(program_)); com::failed(hr)) return hr;
    com::TypeLibraryEntry library = type_library_entry(program_);
    for (const ServedClass& served : classes_) {
      if (HRESULT hr = com::unregister_class(served.entry); com::failed(hr)) return hr;
      library.interfaces.insert(library.interfaces.end(), served.interfaces.begin(), served.interfaces.end());
    }
    return com::unregister_type_library(library);
  });
}

int ServerFrame::report(const char* what, HRESULT hr) const {
  // The result is 0 on success and 1 on any failure, with the code printed in hex. For
  // E_ACCESSDENIED a hint about the machine registry is added.
  if (com::succeeded(hr)) return 0;
  std::fprintf(stderr, "%s: %s failed: %s %s\n", name_.c_str(), what, com::hex(hr).c_str(),
               com::error_message(hr).c_str());
  if (hr == com::E_ACCESSDENIED)
    std::fprintf(stderr, "%s: this writes the machine registry (HKEY_CLASSES_ROOT): run it as root.\n", name_.c_str());
  // Exit codes keep 8 bits: a failure code would often read as success.
  return 1;
}

bool ServerFrame::set_up_loop() {
  std::error_code ec;
  queue_ = platform::eventloop::LocalMessageQueue::create(ec);
  // Each step runs only when the one before produced its object, so ec holds the first error. If
  // the queue fails, loop_ stays null and that error is printed.
  if (queue_) loop_ = platform::eventloop::EventLoop::create(ec);
  if (loop_) ec = loop_->set_message_source(queue_.get());
  if (!loop_ || ec) {
    std::fprintf(stderr, "%s: cannot set up the message loop: %s\n", name_.c_str(), ec.message().c_str());
    return false;
  }
  // The server is built on this loop and on locks_, so its objects count toward the lock count
  // that the monitor watches.
  server_.emplace(*loop_, locks_);
  return true;
}

void ServerFrame::publish_classes() {
  for (const ServedClass& served : classes_) {
    // A class that cannot be published is reported, but the rest are still published and the run
    // goes on.
    HRESULT hr = server_->publish(served.entry.clsid, served.factory);
    if (com::failed(hr))
      std::fprintf(stderr, "%s: cannot publish %s: %s %s\n", name_.c_str(), served.entry.description.c_str(),
                   com::hex(hr).c_str(), com::error_message(hr).c_str());
  }
}

// Under the shutdown lock: no new client can reach us once the names are gone, and those who
// came at the edge were taken in. They are served to the end before the program ends.
void ServerFrame::withdraw_classes() {
  // Each pass withdraws the classes and checks the count under the shutdown lock. While clients
  // still hold objects, the lock is released and the loop serves them until the next WM_QUIT,
  // which the monitor posts once the count has stayed at zero for the time-out.
  for (;;) {
    {
      std::lock_guard shutdown(shutdown_lock_);
      server_->withdraw_all();
      if (locks_.count() == 0) return;
    }
    loop_->run();
  }
}

int ServerFrame::run(const Work& work) {
  if (!set_up_loop()) return 1;
  (void)monitor_->start();  // without it the program still works; it only never ends by itself
  publish_classes();
  // Without any work the exit code is 0, and the classes are withdrawn at once.
  int exit_code = work ? work(*this) : 0;
  withdraw_classes();
  // The server goes before the monitor, so unlocks made while it is torn down still reach a live
  // monitor. Resetting the monitor then stops its thread.
  server_.reset();  // its last connections may still unlock
  monitor_.reset();
  std::this_thread::sleep_for(settings_.pause);
  return exit_code;
}

// Returns 1 when there is no loop, that is, before set_up_loop() has made one.
int ServerFrame::run_message_loop() { return loop_ ? loop_->run() : 1; }

}  // namespace program_frame
