#pragma once
// The server side of the local server: class objects published for many clients. Each class
// listens on its own endpoint "com-{CLSID}" in the user's runtime folder; each client that
// connects gets an object of its own, which lives as long as the connection. Everything runs
// on the thread of the given event loop.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/server_connection.h"
#include "platform/com/server_locks.h"
#include "platform/eventloop/event_loop.h"
#include "platform/files/unique_fd.h"
#include "platform/ipc/instance_lock.h"
#include "platform/ipc/runtime_folder.h"

namespace platform::com {

// The endpoint name of a class in the runtime folder.
std::string class_endpoint_name(const Guid& clsid);

class LocalServer {
 public:
  LocalServer(eventloop::EventLoop& loop, ServerLocks& locks);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Publishes a class object for many clients. Fails with E_ACCESSDENIED when the runtime
  // folder is not the user's own, and with the system's "in use" code when another process
  // of the user publishes the class already.
  [[nodiscard]] HRESULT publish(const Guid& clsid, ClassFactory factory);

  // Stops listening for every class. The names go first, so no new client finds them (it is
  // refused, and starts a server of its own); then every client that had connected already is
  // taken in and served. Returns how many were taken in.
  std::size_t withdraw_all();

  [[nodiscard]] bool listening() const { return !publications_.empty(); }
  std::size_t connection_count() const { return connections_.size(); }

 private:
  struct Publication {
    Guid clsid;
    ClassFactory factory;
    std::string name;
    ipc::InstanceLock lock;
    files::UniqueFd listener;
    eventloop::WatchId watch = 0;
  };

  // Takes in every waiting client of the publication; returns how many.
  std::size_t accept_waiting(Publication& publication);
  void admit(Publication& publication, files::UniqueFd fd);
  void forget(ServerConnection* connection);
  const ipc::RuntimeFolder* folder(HRESULT& hr);

  eventloop::EventLoop& loop_;
  ServerLocks& locks_;
  std::optional<ipc::RuntimeFolder> folder_;
  std::vector<std::unique_ptr<Publication>> publications_;
  std::map<ServerConnection*, std::unique_ptr<ServerConnection>> connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::com
