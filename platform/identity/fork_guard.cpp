/*
 * A function-local static: one mutex for the whole process, created on first use even when threads
 * race for it.
 */
#include "platform/identity/fork_guard.h"

namespace platform::identity {

std::mutex& fork_guard() {
  static std::mutex guard;
  return guard;
}

}  // namespace platform::identity
