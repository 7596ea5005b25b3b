/*
 * Client activation and calls over one stream connection. connect opens the class endpoint in the
 * user's runtime folder and waits for the server's greeting reply; create tries connect first and,
 * only on RPC_E_DISCONNECTED, starts the registered program and keeps connecting until it
 * publishes. invoke sends one call frame and blocks for its reply; a failed write or read closes
 * the connection for good.
 */
#include "platform/com/remote_object.h"

#include <thread>
#include <utility>

#include <unistd.h>

#include "platform/com/class_registration.h"
#include "platform/com/local_server.h"
#include "platform/com/stream_endpoint.h"
#include "platform/com/wire_frame.h"
#include "platform/process/spawn.h"

extern char** environ;

namespace platform::com {
namespace {

constexpr std::chrono::milliseconds kRetryPause{20};

// Waits for one whole reply on the connection.
std::optional<Reply> read_reply(int fd, std::chrono::milliseconds timeout, HRESULT& hr) {
  FrameReader reader;
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (std::optional<std::string> body = reader.next()) {
      std::optional<Reply> reply = decode_reply(*body);
      // A frame that does not decode is treated like a dropped connection; a decoded reply carries
      // the server's own code.
      hr = reply ? reply->hr : RPC_E_DISCONNECTED;
      return reply;
    }
    if (reader.broken()) break;
    // A negative timeout waits without end; otherwise the remaining time shrinks each round, and
    // once it is spent a zero wait makes the next poll report a timeout.
    auto left = timeout.count() < 0
                    ? timeout
                    : std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    if (timeout.count() >= 0 && left.count() < 0) left = std::chrono::milliseconds{0};
    char buffer[16384];
    std::size_t got = 0;
    std::error_code ec = read_some(fd, buffer, got, left);
    if (ec == std::errc::timed_out) {
      hr = RPC_E_TIMEOUT;
      return std::nullopt;
    }
    // Any other read failure, the peer closing included, becomes RPC_E_DISCONNECTED.
    if (ec) break;
    reader.append(std::string_view(buffer, got));
  }
  hr = RPC_E_DISCONNECTED;
  return std::nullopt;
}

std::vector<std::string> own_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::optional<process::Child> start_server(const std::filesystem::path& program, HRESULT& hr) {
  process::SpawnOptions options;
  options.argv = {program.string(), "-Embedding"};
  // A copy of this process's environ becomes the child's environment.
  options.environment = own_environment();
  // The server outlives its first client: its own session, no terminal input.
  options.detached = true;
  options.stdin_fd = process::kNullStream;
  std::error_code ec;
  std::optional<process::Child> child = process::spawn(options, ec);
  hr = child ? S_OK : CO_E_SERVER_EXEC_FAILURE;
  return child;
}

}  // namespace

std::optional<RemoteObject> RemoteObject::connect(const Guid& clsid, HRESULT& hr, const ActivationOptions& options) {
  std::error_code ec;
  std::optional<ipc::RuntimeFolder> folder = ipc::RuntimeFolder::open(::geteuid(), false, ec);
  if (!folder) {
    hr = ec == std::errc::permission_denied ? E_ACCESSDENIED : RPC_E_DISCONNECTED;
    return std::nullopt;
  }
  files::UniqueFd fd = connect_stream(*folder, class_endpoint_name(clsid), ec);
  if (!fd) {
    hr = ec == std::errc::permission_denied ? E_ACCESSDENIED : RPC_E_DISCONNECTED;
    return std::nullopt;
  }
  // A server that was withdrawing as we came closes without a greeting: as good as refused.
  std::optional<Reply> greeting = read_reply(fd.get(), options.greeting_deadline, hr);
  // A failing greeting leaves hr at the server's code, so create returns it instead of starting a
  // server.
  if (!greeting || failed(hr)) return std::nullopt;
  return RemoteObject(std::move(fd));
}

std::optional<RemoteObject> RemoteObject::create(const Guid& clsid, HRESULT& hr, const ActivationOptions& options) {
  if (auto object = connect(clsid, hr, options)) return object;
  // Only a refused or vanished connection leads to starting a server; E_ACCESSDENIED or the
  // server's failure is returned as is.
  if (hr != RPC_E_DISCONNECTED) return std::nullopt;

  std::optional<std::filesystem::path> program = local_server_of(clsid, hr);
  if (!program) return std::nullopt;
  std::optional<process::Child> server = start_server(*program, hr);
  if (!server) return std::nullopt;

  const auto give_up = std::chrono::steady_clock::now() + options.start_deadline;
  // With the default 15000 ms deadline and 20 ms pauses this makes about 750 rounds at most.
  while (std::chrono::steady_clock::now() < give_up) {
    if (auto object = connect(clsid, hr, options)) return object;
    if (hr != RPC_E_DISCONNECTED) return std::nullopt;
    std::error_code ec;
    // A server that ended without publishing will not publish later; another one of the
    // user may have, so look once more before giving up.
    if (server->try_wait(ec) || ec) {
      if (auto object = connect(clsid, hr, options)) return object;
      break;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  // Failures other than RPC_E_DISCONNECTED returned already; everything else, the last look after
  // the server ended included, is reported as CO_E_SERVER_EXEC_FAILURE.
  hr = CO_E_SERVER_EXEC_FAILURE;
  return std::nullopt;
}

HRESULT RemoteObject::invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                             std::vector<std::string>* results) {
  if (!fd_) return RPC_E_DISCONNECTED;
  if (write_all(fd_.get(), encode(Call{dispid, args}))) {
    fd_.reset();
    return RPC_E_DISCONNECTED;
  }
  HRESULT hr = S_OK;
  // A negative timeout waits for the reply as long as the connection lasts.
  std::optional<Reply> reply = read_reply(fd_.get(), std::chrono::milliseconds{-1}, hr);
  if (!reply) {
    fd_.reset();
    return hr;
  }
  // Results are handed over only when the caller asked for them; the returned code is the method's
  // own.
  if (results) *results = std::move(reply->values);
  return reply->hr;
}

}  // namespace platform::com
