#pragma once
// An in-process message source: any thread posts, the loop's thread receives. Its descriptor
// is readable exactly while a message waits, as the loop expects of every source.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/eventloop/message_source.h"

namespace platform::eventloop {

class LocalMessageQueue final : public MessageSource {
 public:
  // Nothing (and ec set) when the descriptor cannot be made.
  static std::unique_ptr<LocalMessageQueue> create(std::error_code& ec);
  struct Key {
   private:
    Key() = default;
    friend class LocalMessageQueue;
  };
  LocalMessageQueue(Key, int fd) : fd_(fd) {}
  ~LocalMessageQueue() override;
  LocalMessageQueue(const LocalMessageQueue&) = delete;
  LocalMessageQueue& operator=(const LocalMessageQueue&) = delete;

  // Never blocks; safe from any thread.
  void post(std::uint32_t message, std::uint64_t wparam = 0, std::uint64_t lparam = 0);

  int fd() const override { return fd_; }
  std::optional<ipc::Message> try_receive() override;

 private:
  int fd_ = -1;  // eventfd: non-zero while messages_ is not empty
  std::mutex mutex_;
  std::deque<ipc::Message> messages_;
};

}  // namespace platform::eventloop
