/*
 * Implements the in-process queue as a mutex-guarded deque paired with a non-blocking eventfd.
 * post raises the counter when the first message arrives, and try_receive clears it when the last
 * one leaves, so the descriptor is readable exactly while messages wait.
 */
#include "platform/eventloop/local_message_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>

namespace platform::eventloop {

std::unique_ptr<LocalMessageQueue> LocalMessageQueue::create(std::error_code& ec) {
  files::UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd) {
    ec.assign(errno, std::generic_category());
    return nullptr;
  }
  ec.clear();
  return std::make_unique<LocalMessageQueue>(Key{}, std::move(fd));
}

void LocalMessageQueue::post(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam) {
  std::lock_guard lock(mutex_);
  messages_.push_back(ipc::Message{message, wparam, lparam, ::getpid(), ::getuid()});
  // Only the step from empty to non-empty writes: three posts in a row write once, leaving the
  // counter at 1.
  if (messages_.size() == 1) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd_.get(), &one, sizeof one);
  }
}

std::optional<ipc::Message> LocalMessageQueue::try_receive() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  ipc::Message message = messages_.front();
  messages_.pop_front();
  // Reading an eventfd resets its counter to zero, so the descriptor stays unreadable until the
  // next post.
  if (messages_.empty()) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto read_bytes = ::read(fd_.get(), &count, sizeof count);
  }
  return message;
}

}  // namespace platform::eventloop
