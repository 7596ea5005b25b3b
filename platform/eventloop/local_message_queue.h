#pragma once
// An in-process message source: any thread posts, the loop's thread receives. Its descriptor
// is readable exactly while a message waits, as the loop expects of every source.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/eventloop/message_source.h"
#include "platform/files/unique_fd.h"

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
  LocalMessageQueue(Key, files::UniqueFd fd) : fd_(std::move(fd)) {}
  LocalMessageQueue(const LocalMessageQueue&) = delete;
  LocalMessageQueue& operator=(const LocalMessageQueue&) = delete;

  // Never blocks; safe from any thread.
  void post(std::uint32_t message, std::uint64_t wparam = 0, std::uint64_t lparam = 0);

  int fd() const override { return fd_.get(); }
  [[nodiscard]] std::optional<ipc::Message> try_receive() override;

 private:
  files::UniqueFd fd_;  // eventfd: non-zero while messages_ is not empty
  std::mutex mutex_;
  std::deque<ipc::Message> messages_;
};

}  // namespace platform::eventloop
