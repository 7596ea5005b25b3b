#pragma once
// The client side: an object of a class that a local server process serves, held through one
// connection. When no server of the class runs for the user, the program registered as the
// class's LocalServer32 is started (with the caller's environment, so it shows its windows
// on the caller's display) and the client connects as soon as it publishes the class.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/files/unique_fd.h"

namespace platform::com {

struct ActivationOptions {
  // How long a started server may take to publish the class.
  std::chrono::milliseconds start_deadline{15000};
  // How long a server may take to greet a new connection; negative: as long as it lives. A
  // server takes in new clients between calls, so a busy one (a box waiting for its user)
  // greets late, and its client is served once the server is free again.
  std::chrono::milliseconds greeting_deadline{-1};
};

class RemoteObject {
 public:
  // Connects to a running server of the class, else starts the registered one. Failures:
  // REGDB_E_CLASSNOTREG (no running server and nothing registered), CO_E_SERVER_EXEC_FAILURE
  // (the server could not be started, ended early or did not publish in time), the server's
  // own failure to make the object, E_ACCESSDENIED (the runtime folder is not the user's own).
  [[nodiscard]] static std::optional<RemoteObject> create(const Guid& clsid, HRESULT& hr,
                                                          const ActivationOptions& options = {});
  // Only a running server; RPC_E_DISCONNECTED when none takes the connection.
  [[nodiscard]] static std::optional<RemoteObject> connect(const Guid& clsid, HRESULT& hr,
                                                           const ActivationOptions& options = {});

  // Calls a method and waits for its result, as long as it takes. RPC_E_DISCONNECTED when the
  // server goes away meanwhile; then the object is gone for good.
  [[nodiscard]] HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                               std::vector<std::string>* results = nullptr);

 private:
  explicit RemoteObject(files::UniqueFd fd) : fd_(std::move(fd)) {}
  files::UniqueFd fd_;
};

}  // namespace platform::com
