#include "jobwarden/scheduling/tm_host.h"

#include <algorithm>
#include <iterator>

#include "jobwarden/scheduling/tm_binding.h"

namespace jobwarden {

CTmHost::CTmHost(std::uint32_t id, std::string address, std::uint32_t timeout, std::int64_t now)
    : id_(id), address_(std::move(address)), timeout_(timeout), resolved_valid_until_(now) {}

CTmHost::~CTmHost() = default;

const CStatusSource* CTmHost::Owner() const { return queue_.empty() ? nullptr : queue_.front(); }

std::int64_t CTmHost::HostDueTime() const {
  if (queue_.empty()) return 0;
  return std::max(queue_.front()->DueTime(), suspended_until_);
}

std::int64_t CTmHost::AvailableTime(std::int64_t now) const { return suspended_until_ > now ? suspended_until_ : now; }

std::uint32_t CTmHost::begin_session() {
  advance(HostEvent::SessionStarted);
  session_serial_ = next_serial_++;
  return session_serial_;
}

void CTmHost::advance(HostEvent event) {
  if (event == HostEvent::Printed) ++unstored_deliveries_;
  if (event == HostEvent::Stored && unstored_deliveries_ > 0) --unstored_deliveries_;
  state_ = next_host_state(state_, event);
  if (busy()) return;
  session_serial_ = 0;
  session_.reset();
}

void CTmHost::Enqueue(CTmBinding& binding) {
  binding.set_queued(true);
  auto it = queue_.begin();
  if (it != queue_.end() && busy()) ++it;
  // The queue is ordered by due time; the place is looked for from the back, where a binding
  // due no earlier than the others goes at once: a host that hands thousands of bindings on
  // to another does not walk the other's queue for each.
  const std::int64_t due = binding.DueTime();
  auto place = queue_.end();
  while (place != it && (*std::prev(place))->DueTime() > due) --place;
  queue_.insert(place, &binding);
}

CTmBinding* CTmHost::take_head() {
  if (queue_.empty()) return nullptr;
  CTmBinding* head = queue_.front();
  queue_.pop_front();
  head->set_queued(false);
  return head;
}

CTmBinding* CTmHost::take_queued(std::uint32_t job_id) {
  auto it = queue_.begin();
  if (it != queue_.end() && busy()) ++it;
  it = std::find_if(it, queue_.end(), [job_id](const CTmBinding* b) { return b->JobId() == job_id; });
  if (it == queue_.end()) return nullptr;
  CTmBinding* binding = *it;
  queue_.erase(it);
  binding->set_queued(false);
  return binding;
}

bool CTmHost::unqueue(CTmBinding& binding) {
  auto it = std::find(queue_.begin(), queue_.end(), &binding);
  if (it == queue_.end()) return false;
  queue_.erase(it);
  binding.set_queued(false);
  return true;
}

}  // namespace jobwarden
