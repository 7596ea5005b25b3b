/*
 * Wraps the thread's queue so that Qt's event loop drains it whenever the queue's descriptor turns
 * readable.
 */
#include "deskpane/instance/message_pump.h"

namespace deskpane {

std::unique_ptr<MessagePump> MessagePump::create(std::error_code& ec) {
  auto queue = platform::ipc::MessageQueue::create_for_this_thread(ec);
  if (!queue) return nullptr;
  return std::make_unique<MessagePump>(std::move(*queue));
}

MessagePump::MessagePump(platform::ipc::MessageQueue queue)
    : queue_(std::move(queue)), notifier_(queue_.fd(), QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { drain(); });
}

void MessagePump::post(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam) const {
  platform::ipc::post_thread_message(queue_.thread_id(), message, wparam, lparam);
}

void MessagePump::drain() {
  while (auto message = queue_.try_receive()) {
    // Without a handler, messages are still taken off the queue and dropped.
    if (handler_) handler_(*message);
  }
}

}  // namespace deskpane
