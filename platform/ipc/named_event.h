#pragma once
// Named events of one user. One process creates an event and is the one that waits on it (the
// task manager's watcher thread); other processes of the same user, or root, open it by name to
// set or reset it. Opening fails ("cannot open") when nobody created the event or its creator
// has ended. Waiting is for the creating process only: an opened event cannot be waited on.
//
// The creator owns the endpoint "event-<name>" in the user's runtime folder and holds a lock
// beside it, so a second creator is refused while the first lives and a dead creator's leftovers
// are replaced. Set and reset from other processes arrive as datagrams and take effect in the
// order they were sent; several sets before a wait wake it once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace platform::ipc {

class NamedEvent {
 public:
  enum class WaitResult { Signaled, TimedOut, Failed };

  // A manual-reset event stays set until reset; an auto-reset event is reset by the wait that
  // it ends. Errors: file_exists when a living process created the event already;
  // invalid_argument for an empty name; permission_denied for an unsafe runtime folder.
  static std::optional<NamedEvent> create(std::string_view name, bool manual_reset, bool initially_set,
                                          std::error_code& ec);
  // Opens the event that a process of `user` (by default the caller's effective uid) created.
  // Error: no_such_file_or_directory when nobody created it or its creator is gone.
  static std::optional<NamedEvent> open(std::string_view name, std::error_code& ec,
                                        std::optional<uid_t> user = std::nullopt);

  NamedEvent(NamedEvent&&) noexcept;
  NamedEvent& operator=(NamedEvent&&) noexcept;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  ~NamedEvent();

  bool is_creator() const;

  // Never block. For an opened event: no_such_process once the creator has ended,
  // resource_unavailable_try_again when the creator has not taken up earlier changes yet.
  std::error_code set();
  std::error_code reset();

  // Creator only (any of its threads; set() from another thread wakes it): waits until the
  // event is set, at most `timeout_ms` milliseconds (negative: no limit). Failed on an
  // opened event.
  WaitResult wait(std::int64_t timeout_ms);

  // Creator only: readable when the event may have been set since the last wait; a loop that
  // watches it calls wait(0) to learn the state. -1 for an opened event.
  int fd() const;

  struct State;

 private:
  explicit NamedEvent(std::unique_ptr<State> state);
  std::error_code change(bool set);
  std::unique_ptr<State> state_;
};

}  // namespace platform::ipc
