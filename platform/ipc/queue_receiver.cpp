#include "platform/ipc/queue_receiver.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/ipc/datagram_socket.h"
#include "platform/ipc/wire_format.h"

namespace platform::ipc {

std::unique_ptr<QueueReceiver> QueueReceiver::start(int socket_fd, PostedList& list, std::error_code& ec) {
  auto receiver = std::make_unique<QueueReceiver>(Key{}, socket_fd, list);
  receiver->stop_fd_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!receiver->stop_fd_) {
    ec = {errno, std::system_category()};
    return nullptr;
  }
  // Signals meant for the process are left to its own threads.
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_attr_setsigmask_np(&attributes, &all);
  int error = ::pthread_create(&receiver->thread_, &attributes, &QueueReceiver::thread_main, receiver.get());
  ::pthread_attr_destroy(&attributes);
  if (error != 0) {
    ec = {error, std::system_category()};
    return nullptr;
  }
  receiver->owner_pid_ = ::getpid();  // from here on the destructor joins
  ::pthread_setname_np(receiver->thread_, "queue-receiver");
  return receiver;
}

QueueReceiver::~QueueReceiver() {
  if (::getpid() != owner_pid_) return;  // not started, or the copy in a forked child
  std::uint64_t one = 1;
  (void)!::write(stop_fd_.get(), &one, sizeof(one));
  ::pthread_join(thread_, nullptr);
}

void* QueueReceiver::thread_main(void* self) {
  static_cast<QueueReceiver*>(self)->run();
  return nullptr;
}

// Waits for a datagram while the list has room, for room while it is full, and for the stop
// throughout.
void QueueReceiver::run() {
  for (;;) {
    const bool room = list_.has_room();
    std::array<pollfd, 2> watched{{{stop_fd_.get(), POLLIN, 0}, {room ? socket_fd_ : list_.room_fd(), POLLIN, 0}}};
    if (::poll(watched.data(), watched.size(), -1) < 0) continue;  // EINTR
    if (watched[0].revents != 0) return;
    if (room) drain();
  }
}

// Moves what waits on the socket to the list, until the socket is empty or the list full.
void QueueReceiver::drain() {
  std::array<std::byte, wire::kMessageSize> buffer;
  for (;;) {
    ReceivedDatagram datagram;
    ReceiveStatus status = receive_datagram(socket_fd_, buffer, datagram);
    if (status == ReceiveStatus::Empty) return;
    if (status == ReceiveStatus::Dropped) continue;
    auto fields = wire::decode_message(std::span(buffer).first(datagram.size));
    if (!fields) continue;
    if (!list_.push_received(Message{fields->message, fields->wparam, fields->lparam, datagram.pid, datagram.uid}))
      return;
  }
}

}  // namespace platform::ipc
