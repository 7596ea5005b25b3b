#pragma once
// The thread that keeps a queue's endpoint drained: it takes each datagram other processes
// posted, checks it and moves it to the queue's list, so that the kernel's short backlog
// (net.unix.max_dgram_qlen) does not bound the queue. It reads only while the list has room;
// once 10,000 wait, further datagrams stay in the kernel and their senders find the queue full.
// Destroying it stops and joins the thread. A child made by fork() has no such thread: there
// its inherited copy is dropped without touching it.

#include <memory>
#include <system_error>

#include <pthread.h>
#include <sys/types.h>

#include "platform/files/unique_fd.h"
#include "platform/ipc/posted_list.h"

namespace platform::ipc {

class QueueReceiver {
 public:
  // Starts the thread on a non-blocking bound socket; both must outlive the receiver.
  static std::unique_ptr<QueueReceiver> start(int socket_fd, PostedList& list, std::error_code& ec);

  QueueReceiver(const QueueReceiver&) = delete;
  QueueReceiver& operator=(const QueueReceiver&) = delete;
  ~QueueReceiver();

 private:
  struct Key {};

 public:
  QueueReceiver(Key, int socket_fd, PostedList& list) : socket_fd_(socket_fd), list_(list) {}

 private:
  static void* thread_main(void* self);
  void run();
  void drain();

  int socket_fd_;
  PostedList& list_;
  files::UniqueFd stop_fd_;
  pid_t owner_pid_ = 0;
  pthread_t thread_{};
};

}  // namespace platform::ipc
