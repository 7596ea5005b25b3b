#pragma once
// The TCP conversation of one session with one print host: socket, connect, the time-out, and
// the status handler that turns every socket failure into a status entry of the job, a
// back-off of the host or the binding (or a short hold on new sessions), and then the end of
// the session.

#include <cstdint>
#include <string>

#include "jobwarden/connection/connection_owner.h"
#include "jobwarden/connection/timeout_timer.h"
#include "platform/eventloop/async_socket.h"

namespace jobwarden {

class CConnection : public platform::eventloop::AsyncSocket, public CStatusSource {
 public:
  CConnection(platform::eventloop::EventLoop& loop, ConnectionOwner& owner);
  ~CConnection() override;

  const CStatusSource* Owner() const override { return &owner_.status_source(); }

  // The host name or numeric address to connect to; after a connect, the peer's address.
  void SetAddress(std::string address) { address_ = std::move(address); }
  const std::string& Address() const { return address_; }
  void set_remote_port(std::uint32_t port) { remote_port_ = port; }
  std::uint32_t remote_port() const { return remote_port_; }
  std::uint32_t local_port() const { return local_port_; }

  // 0 or the socket error.
  virtual int CreateSocket();
  // 0, WSAEWOULDBLOCK while the connect is under way (the time-out runs), or the error.
  virtual int StartConnect();
  void ShutdownSend();
  // The host refused the connection: the binding waits its refusal delay.
  virtual void OnRefused();
  // The status handler of the socket's results: 0 the goal was achieved, WSAEWOULDBLOCK
  // nothing, else a socket error as the event loop numbers it.
  virtual void OnStatus(int code);
  // The conversation failed on its own terms (a time-out, an answer that is not the one
  // expected, a peer that hung up too early): the message is reported, the binding backs off.
  virtual void fail_conversation(std::uint16_t message);
  // Ends the conversation early; the session completes with 305.
  void Abort();

  CTimeoutTimer& timer() { return timer_; }

 protected:
  void on_connect(int error) override;
  void on_close(int error) override;
  virtual void OnTimeout();
  // The host's time-out in seconds, read when it is armed.
  std::int64_t host_timeout() const;
  ConnectionOwner& owner() const { return owner_; }
  void set_local_port(std::uint32_t port) { local_port_ = port; }

 private:
  void take_action(int code);
  void report_failure(std::uint32_t message);

  ConnectionOwner& owner_;
  CTimeoutTimer timer_;
  std::string address_;
  std::uint32_t remote_port_ = 0;
  std::uint32_t local_port_ = 0;
};

}  // namespace jobwarden
