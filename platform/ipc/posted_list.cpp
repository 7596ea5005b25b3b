/*
 * Keeps a mutex-guarded deque of messages bounded by kLimit and mirrors two of its conditions in
 * eventfd counters. waiting_fd is raised when the list goes from empty to one and lowered when pop
 * empties it. room_fd is raised when pop takes a full list below kLimit and lowered by has_room
 * when it finds the list full.
 */
#include "platform/ipc/posted_list.h"

#include <cerrno>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::ipc {
namespace {

void raise(int fd) {
  std::uint64_t one = 1;
  (void)!::write(fd, &one, sizeof(one));
}

void lower(int fd) {
  std::uint64_t count;
  (void)!::read(fd, &count, sizeof(count));
}

}  // namespace

std::error_code PostedList::open() {
  waiting_fd_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!waiting_fd_) return {errno, std::system_category()};
  room_fd_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!room_fd_) return {errno, std::system_category()};
  return {};
}

bool PostedList::try_push(const Message& message) {
  std::lock_guard lock(mutex_);
  if (messages_.size() >= kLimit) return false;
  messages_.push_back(message);
  signal_waiting();
  return true;
}

bool PostedList::push_received(const Message& message) {
  std::lock_guard lock(mutex_);
  messages_.push_back(message);
  signal_waiting();
  // May push past kLimit; false tells the receiver to stop reading until there is room.
  return messages_.size() < kLimit;
}

bool PostedList::has_room() {
  {
    std::lock_guard lock(mutex_);
    if (messages_.size() < kLimit) return true;
  }
  // Full: lowered before looking again, so that a pop() after that look raises it anew.
  lower(room_fd_.get());
  std::lock_guard lock(mutex_);
  return messages_.size() < kLimit;
}

std::optional<Message> PostedList::pop() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  // Example: with 10,000 waiting, this pop leaves 9,999 and raises room_fd.
  const bool was_full = messages_.size() >= kLimit;
  Message message = messages_.front();
  messages_.pop_front();
  if (messages_.empty()) lower(waiting_fd_.get());
  if (was_full && messages_.size() < kLimit) raise(room_fd_.get());
  return message;
}

void PostedList::signal_waiting() {
  // Raised only on the empty-to-one step; the counter stays readable until pop empties the list.
  if (messages_.size() == 1) raise(waiting_fd_.get());
}

}  // namespace platform::ipc
