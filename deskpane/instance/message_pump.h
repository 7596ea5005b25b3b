#pragma once
// The GUI thread's message queue inside Qt's event loop: posted messages and the library's
// broadcasts arrive on the queue's descriptor, which a QSocketNotifier watches, so the GUI
// thread never blocks on the queue. Each message is handed to the handler in arrival order.

#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include <QSocketNotifier>

#include "platform/ipc/message.h"
#include "platform/ipc/message_queue.h"

namespace deskpane {

class MessagePump {
 public:
  using Handler = std::function<void(const platform::ipc::Message&)>;

  // The queue of the calling thread, which must run the Qt event loop.
  static std::unique_ptr<MessagePump> create(std::error_code& ec);

  void set_handler(Handler handler) { handler_ = std::move(handler); }
  const platform::ipc::MessageQueue& queue() const { return queue_; }
  pid_t thread_id() const { return queue_.thread_id(); }
  // Posts to this thread's own queue: the message is handled later, from the event loop.
  void post(std::uint32_t message, std::uint64_t wparam = 0, std::uint64_t lparam = 0) const;
  // Handles every message that waits now.
  void drain();

  explicit MessagePump(platform::ipc::MessageQueue queue);

 private:
  platform::ipc::MessageQueue queue_;
  QSocketNotifier notifier_;
  Handler handler_;
};

}  // namespace deskpane
