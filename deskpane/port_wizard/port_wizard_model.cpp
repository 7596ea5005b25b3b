/*
 * Edits one queue at a time through the shared object cache, holding it in queue_, which every
 * add, move, delete, option and check method needs set first. take_new_queue or take_queue chooses
 * the queue, and first drops a new queue left behind, marking it deleted with the new destinations
 * and hosts made for it. Destination rows join each of the queue's destinations to its host and
 * protocol. AddDestination and finish_check work from these rows. Nothing here writes the store;
 * that is left to the cache through finish and Cancel.
 */
#include "deskpane/port_wizard/port_wizard_model.h"

#include <algorithm>
#include <cstdio>

namespace deskpane {
namespace {

// Objects with the kNew flag set were made in this session; only these are dropped with an
// abandoned queue.
bool is_new(const TcvnObject& object) { return (object.Flags & TcvnObject::kNew) != 0; }

// Clears the destination's attributes, then sets one per definition of the protocol at its default
// value, so a protocol with no definitions leaves none.
void set_default_options(TcvnDestination& destination, const TcvnProtocol& protocol) {
  destination.ClearAttributes();
  for (const TcvnNameValueDef& def : protocol.DefList) destination.SetAttribute(def.Name, def.DefaultValue);
}

}  // namespace

std::vector<const TcvnQueue*> PortWizardModel::listed_queues() const {
  std::vector<const TcvnQueue*> queues;
  for (const auto& queue : cache_.QueueObjects) {
    if (!queue->is_deleted()) queues.push_back(queue.get());
  }
  return queues;
}

// A new queue left behind goes with everything made for it; none of it is in the store.
void PortWizardModel::drop_new_queue() {
  if (!queue_ || !is_new(*queue_)) return;
  for (std::size_t i = 0; i < queue_->DestinationCount(); ++i) {
    TcvnDestination* destination = cache_.FindDestination(queue_->DestinationAt(std::int64_t(i)));
    // Only objects made for this queue are marked; a destination or host that was not new is kept.
    if (!destination || !is_new(*destination)) continue;
    if (TcvnHost* host = cache_.FindHost(destination->Host); host && is_new(*host)) host->MarkDeleted();
    destination->MarkDeleted();
  }
  queue_->MarkDeleted();
  queue_ = nullptr;
}

bool PortWizardModel::take_new_queue(bool copy_count_one) {
  drop_new_queue();
  // Dropping first means that going back and adding again does not leave the earlier new queue to
  // be written by Finish.
  queue_ = cache_.new_queue();
  if (queue_ && copy_count_one) queue_->SetCopyCount(1);
  return queue_ != nullptr;
}

bool PortWizardModel::take_queue(std::uint32_t id) {
  // Taking the queue already held returns at once, so a new queue is not dropped when its own id
  // is taken again.
  if (queue_ && queue_->Id == id) return true;
  drop_new_queue();
  queue_ = cache_.FindQueue(id);
  return queue_ != nullptr;
}

void PortWizardModel::SetName(const std::string& name) {
  if (queue_ && !name.empty()) queue_->SetName(name);
}

std::vector<DestinationRow> PortWizardModel::destination_rows() const {
  std::vector<DestinationRow> rows;
  if (!queue_) return rows;
  for (std::size_t i = 0; i < queue_->DestinationCount(); ++i) {
    const TcvnDestination* destination = cache_.FindDestination(queue_->DestinationAt(std::int64_t(i)));
    // Destinations whose id, host or protocol cannot be found are left out, so there can be fewer
    // rows than DestinationCount and a row's index need not match DestinationAt.
    if (!destination) continue;
    const TcvnHost* host = cache_.FindHost(destination->Host);
    const TcvnProtocol* protocol = cache_.FindProtocol(destination->Protocol);
    if (host && protocol) rows.push_back({destination->Id, host->Address, protocol->Name, destination->Port});
  }
  return rows;
}

PortWizardModel::AddResult PortWizardModel::AddDestination(const std::string& address, std::uint32_t protocol,
                                                           std::uint32_t port) {
  if (!queue_) return AddResult::NoObject;
  const TcvnProtocol* found = cache_.FindProtocol(protocol);
  const std::string protocol_name = found ? found->Name : std::string();
  for (const DestinationRow& row : destination_rows()) {
    if (row.address == address && row.protocol == protocol_name && row.port == port) return AddResult::Duplicate;
  }
  TcvnHost* host = cache_.new_host();
  // The destination is made only once a host exists; either failing gives NoObject.
  TcvnDestination* destination = host ? cache_.new_destination() : nullptr;
  if (!destination) return AddResult::NoObject;
  host->SetName("Print Host: " + address);
  host->SetAddress(address);
  char name_suffix[16];
  // The destination id becomes eight upper-case hex digits, so id 26 gives " Dest 0000001A". That
  // is 14 characters, and with the terminator it fits the 16-byte buffer.
  std::snprintf(name_suffix, sizeof name_suffix, " Dest %.8X", static_cast<unsigned>(destination->Id));
  destination->SetName(queue_->Name + name_suffix);
  destination->SetHost(host->Id);
  destination->SetProtocol(protocol);
  destination->SetPort(port);
  // An unknown protocol leaves the destination with no options.
  if (found) set_default_options(*destination, *found);
  queue_->AddDestination(destination->Id);
  return AddResult::Added;
}

void PortWizardModel::move_destination(std::size_t index, int step) {
  if (!queue_) return;
  // Signed, so that index 0 with step -1 gives -1 and is refused instead of wrapping; with 3
  // destinations, index 2 with step +1 gives 3 and is refused too.
  const std::int64_t other = std::int64_t(index) + step;
  if (other < 0 || std::size_t(other) >= queue_->DestinationCount()) return;
  queue_->ExchangeDestinations(index, std::size_t(other));
}

// Any queue not marked deleted counts, the edited one included, so the destination must already be
// removed from the edited queue for this to mean "used elsewhere".
bool PortWizardModel::listed(std::uint32_t destination) const {
  return std::any_of(cache_.QueueObjects.begin(), cache_.QueueObjects.end(), [&](const auto& queue) {
    if (queue->is_deleted()) return false;
    for (std::size_t i = 0; i < queue->DestinationCount(); ++i) {
      if (queue->DestinationAt(std::int64_t(i)) == destination) return true;
    }
    return false;
  });
}

void PortWizardModel::delete_destination(std::uint32_t id) {
  if (!queue_) return;
  TcvnDestination* destination = cache_.FindDestination(id);
  // The host id is taken before anything is marked; 0 is used when no destination was found, and
  // then no host is examined.
  const std::uint32_t host = destination ? destination->Host : 0;
  queue_->RemoveDestination(id);
  if (destination && !listed(id)) destination->MarkDeleted();
  if (host == 0) return;
  // The host goes only when no unmarked destination still uses it, and that includes the one just
  // removed if another queue kept it.
  const bool used = std::any_of(cache_.DestinationObjects.begin(), cache_.DestinationObjects.end(),
                                [&](const auto& other) { return !other->is_deleted() && other->Host == host; });
  if (TcvnHost* found = cache_.FindHost(host); found && !used) found->MarkDeleted();
}

void PortWizardModel::set_multicast(bool on) {
  if (!queue_) return;
  // Turning multicast off resets the type only when it was multicast, so a dynamic queue keeps
  // kDynamicSlp.
  if (on && queue_->DestinationType != kMulticast) queue_->SetDestinationType(kMulticast);
  if (!on && queue_->DestinationType == kMulticast) queue_->SetDestinationType(0);
}

void PortWizardModel::default_missing_slp_options() {
  if (!queue_) return;
  const TcvnProtocol* protocol = cache_.FindProtocol(queue_->GetProtocol());
  if (!protocol) return;
  for (const TcvnNameValueDef& def : protocol->DefList) {
    // An option already stored as "name=..." (prefix at position 0) keeps its value; only absent
    // ones get the default.
    if (def.Name == kLpdQueueNameOption) continue;
    const bool present = std::any_of(queue_->OptionList.begin(), queue_->OptionList.end(),
                                     [&](const std::string& item) { return item.rfind(def.Name + "=", 0) == 0; });
    if (!present) queue_->SetOptionValue(def.Name, def.DefaultValue);
  }
}

std::optional<FinishRefusal> PortWizardModel::finish_check() const {
  for (const DestinationRow& row : destination_rows()) {
    // Rows exist only for destinations found in the cache, so the lookup below finds one.
    if (row.protocol != kLpdProtocolName) continue;
    const TcvnDestination* destination = cache_.FindDestination(row.destination);
    if (!valid_lpd_queue_name(destination->GetAttribute(kLpdQueueNameOption))) {
      // The first failing destination in trying order is returned, so one refusal is reported at a
      // time.
      return FinishRefusal{row.destination, lpd_queue_name_refusal("LPD Queue Name")};
    }
  }
  return std::nullopt;
}

}  // namespace deskpane
