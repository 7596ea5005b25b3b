/*
 * Implements datagram endpoints named in a runtime folder. A bound endpoint is non-blocking and
 * has SO_PASSCRED on, so each datagram arrives with the sender's pid and uid. A send opens a fresh
 * unbound socket per message and tries once without blocking; if the receiver's queue is full and
 * a wait is allowed, it tries again under a send timeout. A receive reads one datagram with its
 * control data, closes any passed descriptors, and keeps the datagram only if it fit the buffer
 * and came with credentials from an allowed uid.
 */
#include "platform/ipc/datagram_socket.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"

namespace platform::ipc {
namespace {

using files::UniqueFd;

std::error_code map_send_error(int error) {
  switch (error) {
    case ENOENT:
    case ECONNREFUSED:
    case ENOTSOCK:
    // A missing file, nobody bound (ECONNREFUSED), or a non-socket or wrong-type file under that
    // name all mean the receiver is gone.
    case EPROTOTYPE: return std::make_error_code(std::errc::no_such_process);
    // Both the non-blocking send and a timed-out blocking send report EAGAIN.
    case EAGAIN: return std::make_error_code(std::errc::resource_unavailable_try_again);
    case EACCES:
    case EPERM: return std::make_error_code(std::errc::permission_denied);
    default: return {error, std::system_category()};
  }
}

// Closes any descriptors a sender passed along; we never accept them.
void close_passed_fds(msghdr& header) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The payload bytes divided by the size of an int give the count; two passed descriptors give
    // 8 bytes and count 2.
    std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      ::close(fd);
    }
  }
}

const ucred* credentials_of(msghdr& header) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof(ucred)))
      return reinterpret_cast<const ucred*>(CMSG_DATA(c));
  return nullptr;
}

}  // namespace

UniqueFd bind_datagram_endpoint(const RuntimeFolder& folder, std::string_view name, std::error_code& ec) {
  ec.clear();
  sockaddr_un address{};
  socklen_t length = 0;
  if (!folder.socket_address(name, address, length)) {
    ec = std::make_error_code(std::errc::filename_too_long);
    return {};
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    ec = {errno, std::system_category()};
    return {};
  }
  int on = 1;
  // SO_PASSCRED must be on before datagrams arrive, or they carry no credentials and
  // receive_datagram drops them.
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0 ||
      ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ec = {errno, std::system_category()};
    return {};
  }
  return fd;
}

std::error_code send_datagram(const RuntimeFolder& folder, std::string_view name, std::span<const std::byte> datagram,
                              std::chrono::milliseconds wait_for_room) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!folder.socket_address(name, address, length)) return std::make_error_code(std::errc::filename_too_long);
  // Blocking is chosen per call through MSG_DONTWAIT, so the socket itself stays blocking.
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return {errno, std::system_category()};
  auto send = [&](int flags) {
    ssize_t sent;
    do {
      // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE.
      sent = ::sendto(fd.get(), datagram.data(), datagram.size(), flags | MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&address), length);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 ? std::error_code{} : map_send_error(errno);
  };
  std::error_code ec = send(MSG_DONTWAIT);
  if (ec != std::errc::resource_unavailable_try_again || wait_for_room.count() <= 0) return ec;
  // The kernel then waits for room in the receiver's queue, and for nothing else: the socket
  // is fresh, so its own send buffer is empty.
  timeval limit{static_cast<time_t>(wait_for_room.count() / 1000),
                static_cast<suseconds_t>(wait_for_room.count() % 1000 * 1000)};
  // For 1500 ms, the limit above is 1 s and 500000 µs.
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) != 0)
    return {errno, std::system_category()};
  return send(0);
}

bool endpoint_alive(const RuntimeFolder& folder, std::string_view name) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!folder.socket_address(name, address, length)) return false;
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  // A datagram connect succeeds only while a socket is bound at that path.
  return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

// Root and this process's own effective uid are accepted; any other uid is refused.
bool sender_allowed(uid_t sender) { return sender == 0 || sender == ::geteuid(); }

ReceiveStatus receive_datagram(int fd, std::span<std::byte> buffer, ReceivedDatagram& out) {
  // Room for one ucred and up to 8 passed descriptors; more control data sets MSG_CTRUNC, and the
  // datagram is dropped.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(8 * sizeof(int))];
  iovec io{buffer.data(), buffer.size()};
  msghdr header{};
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof(control);
  ssize_t got;
  do {
    // MSG_TRUNC makes the return the datagram's full length even when it exceeds the buffer, which
    // the length check below relies on.
    got = ::recvmsg(fd, &header, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  // Every error, not just EAGAIN, is reported as Empty.
  if (got < 0) return ReceiveStatus::Empty;
  // Descriptors are closed before the checks, so a dropped datagram leaks none either.
  close_passed_fds(header);
  const ucred* sender = credentials_of(header);
  // For example, a 300-byte datagram read into a 256-byte buffer returns 300, which is greater
  // than 256, so it is Dropped.
  if ((header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || static_cast<std::size_t>(got) > buffer.size() ||
      sender == nullptr || !sender_allowed(sender->uid))
    return ReceiveStatus::Dropped;
  out.size = static_cast<std::size_t>(got);
  out.pid = sender->pid;
  out.uid = sender->uid;
  return ReceiveStatus::Received;
}

}  // namespace platform::ipc
