#pragma once
// Top-level window identities. A program registers each of its top-level windows by class
// and title with the queue of the thread that owns it; other programs of the same user find a
// window by class and title and post to it (a post to a window is a post to its thread), or
// broadcast a message to every program that registered a window.
//
// A registration is a small file "win-<thread id>-<unique>" in the user's runtime folder that
// names the owning process, thread and queue endpoint; it is removed when the registration
// ends. Registrations whose queue is gone (a program that was killed) are ignored and removed
// by the next search.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

#include "platform/ipc/message_queue.h"

namespace platform::ipc {

class WindowRegistration {
 public:
  // Registers (class, title) for the queue's thread. Error: invalid_argument for an empty
  // class, or a class or title longer than 4096 bytes or holding a NUL.
  static std::optional<WindowRegistration> create(const MessageQueue& queue, std::string_view class_name,
                                                  std::string_view title, std::error_code& ec);

  WindowRegistration(WindowRegistration&&) noexcept;
  WindowRegistration& operator=(WindowRegistration&&) noexcept;
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;
  ~WindowRegistration();

  pid_t thread_id() const { return thread_id_; }

 private:
  WindowRegistration(std::string path, pid_t thread_id) : path_(std::move(path)), thread_id_(thread_id) {}
  void remove();
  std::string path_;
  pid_t thread_id_ = 0;
  pid_t owner_pid_ = 0;
};

// The thread of a live window of `user` (default: the caller's effective uid) with this class
// and title, compared without regard to case; an empty class or title matches any.
std::optional<pid_t> find_window(std::string_view class_name, std::string_view title,
                                 std::optional<uid_t> user = std::nullopt);

// Posts the message once to every process of `user` that registered a live window (to the
// thread of one of its windows), this process included. The number of processes reached.
std::size_t broadcast_message(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
                              std::optional<uid_t> user = std::nullopt);

struct PostedMessage {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
};

// Posts the messages, in their order, to every process of `user` that registered a live window,
// as broadcast_message posts each, with one look at the runtime folder for them all. The number
// of processes reached.
std::size_t broadcast_messages(std::span<const PostedMessage> messages, std::optional<uid_t> user = std::nullopt);

}  // namespace platform::ipc
