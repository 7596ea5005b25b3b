/*
 * Keeps one-shot timers in two maps that must agree. by_due_ orders callbacks by (due time,
 * identifier), and due_of_ maps an identifier to its due time so that remove can rebuild the key;
 * add, remove and take_due each change both maps.
 */
#include "platform/eventloop/timer_queue.h"

namespace platform::eventloop {

TimerId TimerQueue::add(std::int64_t due_ms, std::function<void()> callback) {
  // Identifiers only grow, so timers with the same due time fire in the order they were set.
  TimerId id = next_id_++;
  by_due_.emplace(Key{due_ms, id}, std::move(callback));
  due_of_.emplace(id, due_ms);
  return id;
}

bool TimerQueue::remove(TimerId id) {
  auto found = due_of_.find(id);
  if (found == due_of_.end()) return false;
  by_due_.erase(Key{found->second, id});
  due_of_.erase(found);
  return true;
}

std::optional<std::int64_t> TimerQueue::next_due() const {
  if (by_due_.empty()) return std::nullopt;
  return by_due_.begin()->first.first;
}

bool TimerQueue::has_due(std::int64_t now_ms, TimerId limit) const {
  for (auto it = by_due_.begin(); it != by_due_.end() && it->first.first <= now_ms; ++it) {
    if (it->first.second < limit) return true;
  }
  return false;
}

std::optional<std::function<void()>> TimerQueue::take_due(std::int64_t now_ms, TimerId limit) {
  for (auto it = by_due_.begin(); it != by_due_.end() && it->first.first <= now_ms; ++it) {
    TimerId id = it->first.second;
    // A timer at or past limit is skipped and the scan goes on: with (due 5, id 9) and (due 6, id
    // 3), now 6 and limit 8, the second timer is returned.
    if (id >= limit) continue;
    std::function<void()> callback = std::move(it->second);
    by_due_.erase(it);
    due_of_.erase(id);
    return callback;
  }
  return std::nullopt;
}

}  // namespace platform::eventloop
