#pragma once
// The messages waiting in one thread's queue, in the order they were posted, at most 10,000
// (as a thread's queue holds on Windows). Sibling threads add theirs without waiting and fail
// when it is full; the queue's receiver thread adds what other processes posted and reads on
// only while there is room. One descriptor is readable while anything waits, another while
// there is room again after the list was full; neither needs a condition variable, so a copy
// inherited by a child made by fork() can be dropped without waiting for the parent's threads.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/files/unique_fd.h"
#include "platform/ipc/message.h"

namespace platform::ipc {

class PostedList {
 public:
  static constexpr std::size_t kLimit = 10000;

  // Makes the two descriptors.
  std::error_code open();

  // Readable (level-triggered) while at least one message waits.
  int waiting_fd() const { return waiting_fd_.get(); }
  // Readable after pop() made room in a full list; lowered by has_room() when it finds it full.
  int room_fd() const { return room_fd_.get(); }

  // Adds a message of a sibling thread; false when the list is full.
  bool try_push(const Message& message);
  // Adds a message the receiver thread took from the endpoint. It reads only after has_room(),
  // so a sibling that filled the list meanwhile makes it one longer, never loses the message.
  // True while there is still room.
  bool push_received(const Message& message);
  // True while fewer than kLimit wait.
  bool has_room();
  std::optional<Message> pop();

 private:
  void signal_waiting();

  std::mutex mutex_;
  std::deque<Message> messages_;
  files::UniqueFd waiting_fd_;
  files::UniqueFd room_fd_;
};

}  // namespace platform::ipc
