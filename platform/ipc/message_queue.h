#pragma once
// A thread's message queue, addressed system-wide by the owning thread's Linux thread id.
// It holds up to 10,000 waiting messages, as a thread's queue does on Windows, whoever posted
// them. Posting never waits for the owner, keeps each sender's order and fails when the target
// queue is gone or when 10,000 wait. Senders of another uid are refused unless they are root.
//
// Between processes a queue is a Unix datagram endpoint "q-<thread id>" in the user's runtime
// folder. The kernel keeps only a short backlog per endpoint (net.unix.max_dgram_qlen), so each
// queue has a receiver thread of its own that moves every checked datagram at once into the
// queue's list, whatever the owning thread is doing; once 10,000 wait it stops reading, the
// backlog fills up behind them and further posts fail. A post from another process that finds the backlog full waits at
// most 100 ms for the receiver thread to make room. Posts between threads of one process never touch the socket: they
// go straight to the list, in the order of their posts.
//
// A child made by fork() neither owns nor receives from the queues it inherited: its posts to
// them reach the parent through the endpoint, and dropping its copies leaves the parent's alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <sys/types.h>

#include "platform/ipc/message.h"

namespace platform::ipc {

class MessageQueue {
 public:
  // Creates the queue of the calling thread (one per thread) in the user's runtime folder,
  // creating the folder (mode 0700) when missing. A stale endpoint of a dead thread that had
  // the same id is replaced. Errors: file_exists when this thread has a queue already,
  // permission_denied when the runtime folder is not the user's own or is open to others.
  static std::optional<MessageQueue> create_for_this_thread(std::error_code& ec);

  MessageQueue(MessageQueue&&) noexcept;
  MessageQueue& operator=(MessageQueue&&) noexcept;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;
  ~MessageQueue();

  pid_t thread_id() const { return tid_; }
  // Readable (level-triggered) while at least one message waits; for an event loop's epoll
  // set. Only the owning thread should receive.
  int fd() const { return fd_; }
  // The next message, without blocking; nothing when the queue is empty. Datagrams that are
  // malformed or come from a refused sender were dropped on the way. Nothing, too, in a child
  // made by fork().
  std::optional<Message> try_receive();

  struct State;

 private:
  explicit MessageQueue(std::shared_ptr<State> state);
  int fd_ = -1;
  pid_t tid_ = 0;
  std::shared_ptr<State> state_;
};

// Posts to the queue of a thread (of this or another process of the same user). `user` is the
// uid whose runtime folder holds the target queue; by default the caller's effective uid. Only
// root reaches another user's queues (the receiver accepts root as a sender).
// Errors, without waiting for the owner: invalid_argument for a thread id <= 0; no_such_process when no
// such queue exists or its thread is gone; resource_unavailable_try_again when it is full;
// permission_denied when the folder is not that user's own or is open to others.
std::error_code post_thread_message(pid_t thread_id, std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
                                    std::optional<uid_t> user = std::nullopt);

class RuntimeFolder;

// The same, to a queue in `folder` that the caller has already opened (a broadcast reaches
// every window of one folder without looking the folder up again for each).
std::error_code post_thread_message(const RuntimeFolder& folder, pid_t thread_id, std::uint32_t message,
                                    std::uint64_t wparam, std::uint64_t lparam);

// The file name of a thread's queue endpoint in the runtime folder.
std::string queue_endpoint_name(pid_t thread_id);

}  // namespace platform::ipc
