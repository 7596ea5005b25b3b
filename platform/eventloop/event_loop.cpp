/*
 * Runs one thread's epoll loop over descriptor watches, a message source, deferred tasks and
 * timers. Each run_once round waits once, with a timeout drawn from the timers and any deferred
 * work. It then handles messages, ready descriptors, deferred tasks and due timers in that order,
 * and each stage stops early once quit was asked for. epoll carries watch ids rather than
 * pointers, and watches live in a map of shared pointers, so a callback may remove any watch, its
 * own included, without the loop touching freed memory.
 */
#include "platform/eventloop/event_loop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <utility>

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/eventloop/name_resolver.h"

namespace platform::eventloop {

namespace {

constexpr WatchId kSourceId = 0;  // watch identifiers start at 1
// The loop is level-triggered, so descriptors past this count are still ready and get reported in
// the next round.
constexpr int kMaxEventsPerRound = 1024;

// kHangup and kError need no mapping here, since epoll reports hang-up and error whatever is asked
// for.
std::uint32_t to_epoll(std::uint32_t events) {
  std::uint32_t out = 0;
  if (events & kReadable) out |= EPOLLIN;
  if (events & kWritable) out |= EPOLLOUT;
  if (events & kPeerClosed) out |= EPOLLRDHUP;
  return out;
}

std::uint32_t from_epoll(std::uint32_t events) {
  std::uint32_t out = 0;
  if (events & EPOLLIN) out |= kReadable;
  if (events & EPOLLOUT) out |= kWritable;
  if (events & EPOLLRDHUP) out |= kPeerClosed;
  if (events & EPOLLHUP) out |= kHangup;
  if (events & EPOLLERR) out |= kError;
  return out;
}

std::error_code last_errno() { return {errno, std::generic_category()}; }

}  // namespace

std::unique_ptr<EventLoop> EventLoop::create(std::error_code& ec) { return create(clock::system_clock(), ec); }

std::unique_ptr<EventLoop> EventLoop::create(clock::Clock& clock, std::error_code& ec) {
  files::UniqueFd fd(::epoll_create1(EPOLL_CLOEXEC));
  if (!fd) {
    ec = last_errno();
    return nullptr;
  }
  ec.clear();
  return std::make_unique<EventLoop>(Key{}, std::move(fd), clock);
}

EventLoop::EventLoop(Key, files::UniqueFd epoll_fd, clock::Clock& clock)
    : epoll_fd_(std::move(epoll_fd)), clock_(clock) {}

EventLoop::~EventLoop() {
  // Reset in the destructor body, so the resolver goes while watches_ and the epoll descriptor
  // still exist.
  resolver_.reset();  // it removes its own watch
}

std::error_code EventLoop::set_message_source(MessageSource* source) {
  // The old source leaves the epoll set first; passing null only unregisters it.
  if (source_) ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_DEL, source_->fd(), nullptr);
  source_ = nullptr;
  if (!source) return {};
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kSourceId;
  // When adding fails, source_ stays null.
  if (::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, source->fd(), &event) != 0) return last_errno();
  source_ = source;
  return {};
}

void EventLoop::set_message_handler(MessageHandler handler) {
  // Held by a shared pointer, so deliver_messages keeps its own copy alive while a handler
  // replaces it.
  handler_ = std::make_shared<const MessageHandler>(std::move(handler));
}

int EventLoop::run() {
  while (!quit_requested_) run_once(-1);
  // The flag is cleared so that a later run() works again.
  quit_requested_ = false;  // consumed, as the quit message is
  return exit_code_;
}

void EventLoop::run_once(std::int64_t max_wait_ms) {
  if (quit_requested_) return;
  collect_ready(wait_timeout(max_wait_ms));
  deliver_messages();
  deliver_fd_events();
  run_deferred();
  fire_due_timers();
}

void EventLoop::quit(int exit_code) {
  if (quit_requested_) return;  // the first quit decides the exit code
  quit_requested_ = true;
  exit_code_ = exit_code;
}

TimerId EventLoop::set_timer(std::int64_t milliseconds, std::function<void()> callback) {
  std::int64_t now = clock_.monotonic_ms();
  // Example: at now 1000, 250 ms gives 1250; a negative delay gives now; a delay past the end of
  // the range is capped at INT64_MAX.
  std::int64_t due = milliseconds > INT64_MAX - now ? INT64_MAX : now + std::max<std::int64_t>(milliseconds, 0);
  return timers_.add(due, std::move(callback));
}

bool EventLoop::kill_timer(TimerId id) { return timers_.remove(id); }

WatchId EventLoop::add_fd(int fd, std::uint32_t events, FdCallback callback, std::error_code& ec) {
  auto watch = std::make_shared<Watch>();
  watch->fd = fd;
  watch->callback = std::move(callback);
  // Ids only grow, so the id of a removed watch finds nothing later.
  WatchId id = next_watch_++;
  ec = apply_events(*watch, id, events);
  // A failed registration uses up the id and returns 0; nothing is stored.
  if (ec) return 0;
  watches_.emplace(id, std::move(watch));
  return id;
}

std::error_code EventLoop::set_fd_events(WatchId id, std::uint32_t events) {
  auto found = watches_.find(id);
  if (found == watches_.end()) return std::make_error_code(std::errc::invalid_argument);
  return apply_events(*found->second, id, events);
}

void EventLoop::remove_fd(WatchId id) {
  auto found = watches_.find(id);
  if (found == watches_.end()) return;
  if (found->second->in_epoll) ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_DEL, found->second->fd, nullptr);
  // deliver_fd_events holds its own copy of the watch, so a callback that removes its own watch
  // keeps its callback alive until it returns.
  watches_.erase(found);
}

NameResolver* EventLoop::resolver() {
  // Created on first use; if creation fails, the result is null and the next call tries again.
  if (!resolver_) {
    std::error_code ec;
    resolver_ = NameResolver::create(*this, ec);
  }
  return resolver_.get();
}

// A watch without events leaves the epoll set, because hang-up and error are reported
// whatever is asked for and would wake the loop over and over.
std::error_code EventLoop::apply_events(Watch& watch, WatchId id, std::uint32_t events) {
  epoll_event event{};
  event.events = to_epoll(events);
  event.data.u64 = id;
  int result = 0;
  if (event.events == 0) {
    if (watch.in_epoll) result = ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_DEL, watch.fd, nullptr);
    watch.in_epoll = false;
  } else if (watch.in_epoll) {
    result = ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_MOD, watch.fd, &event);
  } else {
    result = ::epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, watch.fd, &event);
    if (result == 0) watch.in_epoll = true;
  }
  if (result != 0) return last_errno();
  // The asked-for events change only after epoll accepted the change.
  watch.events = events;
  return {};
}

int EventLoop::wait_timeout(std::int64_t max_wait_ms) const {
  std::optional<std::int64_t> due = timers_.next_due();
  // Deferred tasks wait, so the round must not block.
  if (!deferred_.empty()) return 0;
  if (max_wait_ms < 0 && !due) return -1;  // nothing but descriptors and messages to wait for
  std::int64_t wait = max_wait_ms < 0 ? INT_MAX : max_wait_ms;
  // Example: with no limit and a timer due in 30 ms, the wait is 30; a timer that is overdue gives
  // 0.
  if (due) wait = std::min(wait, std::max<std::int64_t>(*due - clock_.monotonic_ms(), 0));
  return static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
}

void EventLoop::collect_ready(int timeout_ms) {
  epoll_event events[kMaxEventsPerRound];
  int count = ::epoll_wait(epoll_fd_.get(), events, kMaxEventsPerRound, timeout_ms);
  // A timed-out or failed wait (count 0 or less) leaves nothing ready.
  ready_.clear();
  for (int i = 0; i < count; ++i) {
    if (events[i].data.u64 == kSourceId) continue;  // messages are drained every round anyway
    ready_.push_back(Ready{events[i].data.u64, from_epoll(events[i].events)});
  }
}

void EventLoop::deliver_messages() {
  while (source_ && !quit_requested_) {
    std::optional<ipc::Message> message = source_->try_receive();
    if (!message) return;
    if (message->message == ipc::WM_QUIT) {
      // wparam goes through int32 first, so a negative exit code keeps its sign.
      quit(static_cast<int>(static_cast<std::int32_t>(message->wparam)));
      return;
    }
    // The handler is copied, so a handler that replaces itself stays alive until its call returns.
    if (auto handler = handler_; handler && *handler) (*handler)(*message);
  }
}

void EventLoop::defer(std::function<void()> task) { deferred_.push_back(std::move(task)); }

void EventLoop::run_deferred() {
  std::vector<std::function<void()>> tasks;
  tasks.swap(deferred_);  // tasks deferred by these tasks wait for the next round
  for (auto next = tasks.begin(); next != tasks.end(); ++next) {
    if (quit_requested_) {  // the rest waits for a later run
      // The rest goes in front of the newly deferred tasks, so their order is kept.
      deferred_.insert(deferred_.begin(), std::make_move_iterator(next), std::make_move_iterator(tasks.end()));
      return;
    }
    (*next)();
  }
}

void EventLoop::deliver_fd_events() {
  for (const Ready& ready : ready_) {
    if (quit_requested_) return;
    auto found = watches_.find(ready.id);
    if (found == watches_.end()) continue;  // removed by an earlier callback of this round
    std::shared_ptr<Watch> watch = found->second;
    // Events are filtered against what the watch asks for now, since an earlier callback may have
    // changed that; hang-up and error always pass.
    std::uint32_t events = ready.events & (watch->events | kHangup | kError);
    // A watch taken out of the epoll set earlier in this round gets nothing.
    if (events == 0 || !watch->in_epoll) continue;
    watch->callback(events);
  }
  ready_.clear();
}

void EventLoop::fire_due_timers() {
  // Timers set by callbacks during this round have later ids and wait for the next round, so a
  // callback cannot keep this loop going by setting new timers.
  TimerId set_before = timers_.next_id();
  std::int64_t now = clock_.monotonic_ms();
  // Firing stops while a message waits, so many due timers cannot hold messages back.
  while (!quit_requested_ && timers_.has_due(now, set_before) && !message_waiting()) {
    if (auto callback = timers_.take_due(now, set_before)) (*callback)();
  }
}

bool EventLoop::message_waiting() const {
  if (!source_) return false;
  pollfd entry{source_->fd(), POLLIN, 0};
  // A zero timeout makes poll only look, without waiting.
  return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

}  // namespace platform::eventloop
