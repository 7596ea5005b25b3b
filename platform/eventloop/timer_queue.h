#pragma once
// One-shot timers ordered by due time (monotonic milliseconds), then by the order they were set.
// Identifiers are never reused and never 0, so a stale identifier can never kill a new timer.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform::eventloop {

using TimerId = std::uint64_t;

class TimerQueue {
 public:
  TimerId add(std::int64_t due_ms, std::function<void()> callback);
  // False when the timer already fired or was killed.
  [[nodiscard]] bool remove(TimerId id);
  bool empty() const { return by_due_.empty(); }
  [[nodiscard]] std::optional<std::int64_t> next_due() const;
  // Whether take_due would find a timer.
  [[nodiscard]] bool has_due(std::int64_t now_ms, TimerId limit) const;
  // Removes and returns the earliest timer that is due at now_ms and was set before `limit`
  // (an identifier bound), so that a timer set by a firing callback waits for the next round.
  [[nodiscard]] std::optional<std::function<void()>> take_due(std::int64_t now_ms, TimerId limit);
  TimerId next_id() const { return next_id_; }

 private:
  using Key = std::pair<std::int64_t, TimerId>;
  std::map<Key, std::function<void()>> by_due_;
  std::unordered_map<TimerId, std::int64_t> due_of_;
  TimerId next_id_ = 1;
};

}  // namespace platform::eventloop
