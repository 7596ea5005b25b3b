/*
 * Publishes class objects over per-user stream endpoints on one event loop. publish takes the
 * name's instance lock, listens and watches the listener; each readable event accepts every
 * waiting client and admits it as a ServerConnection, which connections_ owns until its deferred
 * closed handler erases it. The alive_ token makes callbacks held by the loop or the connections
 * do nothing once this object is gone.
 */
#include "platform/com/local_server.h"

#include <utility>

#include <unistd.h>

#include "platform/com/stream_endpoint.h"

namespace platform::com {

std::string class_endpoint_name(const Guid& clsid) { return "com-" + clsid.text(); }

LocalServer::LocalServer(eventloop::EventLoop& loop, ServerLocks& locks) : loop_(loop), locks_(locks) {}

LocalServer::~LocalServer() {
  *alive_ = false;
  for (auto& publication : publications_) {
    loop_.remove_fd(publication->watch);
    if (folder_) unlink_stream(*folder_, publication->name);
  }
  // Each connection destroyed here drops its object and its server lock; its closed handler sees
  // the cleared token and leaves this object alone.
  connections_.clear();
}

const ipc::RuntimeFolder* LocalServer::folder(HRESULT& hr) {
  hr = S_OK;
  if (folder_) return &*folder_;
  std::error_code ec;
  folder_ = ipc::RuntimeFolder::open(::geteuid(), true, ec);
  if (!folder_) hr = ec == std::errc::permission_denied ? E_ACCESSDENIED : hresult_from_error(ec);
  return folder_ ? &*folder_ : nullptr;
}

HRESULT LocalServer::publish(const Guid& clsid, ClassFactory factory) {
  HRESULT hr = S_OK;
  const ipc::RuntimeFolder* runtime = folder(hr);
  if (!runtime) return hr;
  const std::string name = class_endpoint_name(clsid);
  // The lock decides which server owns the name; only its holder may replace a stale file.
  std::error_code ec;
  std::optional<ipc::InstanceLock> lock = ipc::InstanceLock::try_acquire(name, ec);
  // A busy lock means another process of the user holds the name; it is reported with the
  // address_in_use code.
  if (!lock)
    return ec == std::errc::device_or_resource_busy
               ? hresult_from_error(std::make_error_code(std::errc::address_in_use))
               : hresult_from_error(ec);
  files::UniqueFd listener = listen_stream(*runtime, name, ec);
  if (!listener) return hresult_from_error(ec);

  // Each publication lives in its own heap block, so the raw pointer the callback holds stays
  // valid as the vector grows.
  auto publication = std::make_unique<Publication>(
      Publication{clsid, std::move(factory), name, std::move(*lock), std::move(listener), 0});
  Publication* raw = publication.get();
  std::weak_ptr<bool> token = alive_;
  raw->watch = loop_.add_fd(
      raw->listener.get(), eventloop::kReadable,
      [this, raw, token](std::uint32_t) {
        if (!token.expired()) accept_waiting(*raw);
      },
      ec);
  if (ec) {
    // The publication, its lock and its listener are released as this function returns.
    unlink_stream(*runtime, name);
    return hresult_from_error(ec);
  }
  publications_.push_back(std::move(publication));
  return S_OK;
}

std::size_t LocalServer::accept_waiting(Publication& publication) {
  std::size_t taken = 0;
  for (;;) {
    std::error_code ec;
    files::UniqueFd fd = accept_stream(publication.listener.get(), ec);
    if (fd) {
      admit(publication, std::move(fd));
      ++taken;
    } else if (ec != std::errc::permission_denied) {
      return taken;  // nobody waits any more (or the listener failed: the next round tells)
    }
  }
}

void LocalServer::admit(Publication& publication, files::UniqueFd fd) {
  // A missing factory or a null object still gets a connection, which greets the client with
  // E_OUTOFMEMORY and closes.
  std::unique_ptr<Dispatch> object = publication.factory ? publication.factory() : nullptr;
  std::weak_ptr<bool> token = alive_;
  auto connection = std::make_unique<ServerConnection>(loop_, std::move(fd), std::move(object), locks_,
                                                       [this, token](ServerConnection* closed) {
                                                         if (!token.expired()) forget(closed);
                                                       });
  ServerConnection* raw = connection.get();
  // Keyed by its own address, which is what the closed handler passes to forget.
  connections_.emplace(raw, std::move(connection));
  raw->start(E_OUTOFMEMORY);
}

void LocalServer::forget(ServerConnection* connection) { connections_.erase(connection); }

std::size_t LocalServer::withdraw_all() {
  for (auto& publication : publications_) unlink_stream(*folder_, publication->name);
  std::size_t taken = 0;
  for (auto& publication : publications_) {
    // Clients that queued on the listener before the unlink are still taken in.
    taken += accept_waiting(*publication);
    loop_.remove_fd(publication->watch);
  }
  // Closing the listeners and dropping the locks lets the next server publish.
  publications_.clear();
  return taken;
}

}  // namespace platform::com
