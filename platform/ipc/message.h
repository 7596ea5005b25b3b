#pragma once
// A posted message, as it arrives at a thread's queue.

#include <sys/types.h>
#include <cstdint>

namespace platform::ipc {

struct Message {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
  pid_t sender_pid = 0;  // filled on receipt from the peer credentials
  uid_t sender_uid = 0;
};

// Well-known messages.
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_USER = 0x0400;

}  // namespace platform::ipc
