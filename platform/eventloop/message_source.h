#pragma once
// Where a loop's posted messages come from: normally the thread's ipc::MessageQueue, in tests
// also an in-process queue. The loop watches fd() and drains try_receive() until it is empty.

#include <optional>

#include "platform/ipc/message.h"
#include "platform/ipc/message_queue.h"

namespace platform::eventloop {

class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // Readable exactly while at least one message waits.
  virtual int fd() const = 0;
  // The next message without blocking; nothing when none waits.
  [[nodiscard]] virtual std::optional<ipc::Message> try_receive() = 0;
};

// The thread's own message queue as the loop's source (the queue is not owned).
class QueueMessageSource final : public MessageSource {
 public:
  explicit QueueMessageSource(ipc::MessageQueue& queue) : queue_(queue) {}
  int fd() const override { return queue_.fd(); }
  [[nodiscard]] std::optional<ipc::Message> try_receive() override { return queue_.try_receive(); }

 private:
  ipc::MessageQueue& queue_;
};

}  // namespace platform::eventloop
