#pragma once
// The program frame that the server programs share (Msgrelay and Noticeshow, and the
// installation programs). Its entry point handles the registration switches; otherwise it
// runs the program: the idle monitor starts, the program's classes are published, the
// program's work runs, the classes are withdrawn, and after a short pause the program ends.
//
// Registration writes the program's AppID, its classes and its type library under
// HKEY_CLASSES_ROOT, which is the machine registry: only root may do it. A failure is printed
// on stderr with its code in hex and ends the program with exit code 1.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/com/class_registration.h"
#include "platform/com/dispatch.h"
#include "platform/com/hresult.h"
#include "platform/com/local_server.h"
#include "platform/com/server_locks.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/local_message_queue.h"
#include "program_frame/idle_monitor.h"
#include "program_frame/server_program.h"

namespace program_frame {

// A class that the program serves, with what registering writes for it.
struct ServedClass {
  platform::com::ClassEntry entry;  // local_server is filled in at registration
  std::vector<platform::com::InterfaceEntry> interfaces;
  platform::com::ClassFactory factory;
};

struct FrameSettings {
  std::int64_t idle_timeout_ms = IdleMonitor::kTimeoutMs;
  std::chrono::milliseconds pause{1000};  // between withdrawing the classes and the end
};

class ServerFrame {
 public:
  using Work = std::function<int(ServerFrame&)>;

  ServerFrame(const ServerProgram& program, std::vector<ServedClass> classes, FrameSettings settings = {});
  ~ServerFrame();
  ServerFrame(const ServerFrame&) = delete;
  ServerFrame& operator=(const ServerFrame&) = delete;

  // The entry point over argv: "RegServer" or "UnregServer" (see option_scan.h), else run().
  // Returns the exit code.
  int main(std::span<const std::string> args, const Work& work);

  [[nodiscard]] platform::com::HRESULT register_server(const std::filesystem::path& program_file);
  platform::com::HRESULT unregister_server();

  // Monitor, publication, work, withdrawal, pause. Returns the work's exit code, or 1 when
  // the frame could not be set up.
  int run(const Work& work);
  // The work of a server that waits for clients: the message loop, until the idle monitor
  // ends it. Only inside run().
  int run_message_loop();

  platform::com::ServerLocks& locks() { return locks_; }

 private:
  [[nodiscard]] bool set_up_loop();
  void publish_classes();
  void withdraw_classes();
  int report(const char* what, platform::com::HRESULT hr) const;

  const ServerProgram program_;
  const std::string name_;  // for the messages on stderr
  std::vector<ServedClass> classes_;
  FrameSettings settings_;
  std::mutex shutdown_lock_;
  std::unique_ptr<IdleMonitor> monitor_;  // made before the locks can call it
  platform::com::ServerLocks locks_;
  std::unique_ptr<platform::eventloop::LocalMessageQueue> queue_;
  std::unique_ptr<platform::eventloop::EventLoop> loop_;
  std::optional<platform::com::LocalServer> server_;
};

}  // namespace program_frame
