#pragma once
// Host name lookups that never stall a loop: each lookup runs on a worker thread and its
// answer comes back on the loop's thread, through a descriptor the loop watches. A slow name
// server therefore delays only the connection that waits for that name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/socket_address.h"

namespace platform::eventloop {

class NameResolver {
 public:
  using LookupId = std::uint64_t;
  // error is 0 or a socket code (WSAHOST_NOT_FOUND, WSATRY_AGAIN, ...); the addresses come in
  // the order the system prefers them.
  using Callback = std::function<void(int error, std::vector<SocketAddress> addresses)>;

  static std::unique_ptr<NameResolver> create(EventLoop& loop, std::error_code& ec);
  struct Shared;
  struct Key {
   private:
    Key() = default;
    friend class NameResolver;
  };
  NameResolver(Key, EventLoop& loop, std::shared_ptr<Shared> shared);
  ~NameResolver();
  NameResolver(const NameResolver&) = delete;
  NameResolver& operator=(const NameResolver&) = delete;

  // Starts a lookup of host (TCP, any family) for port. The callback runs later on the loop's
  // thread, never inside this call. Never 0.
  LookupId resolve(const std::string& host, std::uint16_t port, Callback callback);
  // The callback of a cancelled lookup never runs, and the lookup stops taking a worker: a
  // waiting one is dropped, a running one no longer counts against the limit of workers.
  void cancel(LookupId id);

 private:
  void deliver_answers();
  void start_worker_locked();  // with the shared mutex held

  EventLoop& loop_;
  std::shared_ptr<Shared> shared_;  // also held by running workers
  WatchId watch_ = 0;
  LookupId next_id_ = 1;
  std::unordered_map<LookupId, Callback> waiting_;
};

}  // namespace platform::eventloop
