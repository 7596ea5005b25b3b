#pragma once
// What the virtual printer port wizard does to the object cache, apart from its windows. It
// edits the cache in place and writes nothing until Finish; Cancel reloads the cache, so an
// abandoned wizard leaves the store and the cache as they were. A new queue that the user
// leaves (going back and choosing again) is marked deleted with the destinations and hosts
// made for it, so that Finish does not write it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deskpane/cache/object_manager.h"
#include "deskpane/port_wizard/option_check.h"

namespace deskpane {

// A row of the destination lists: the host's address, the protocol's name, the port.
struct DestinationRow {
  std::uint32_t destination = 0;
  std::string address;
  std::string protocol;
  std::uint32_t port = 0;
};

// A destination that Finish refused, with the warning to show.
struct FinishRefusal {
  std::uint32_t destination = 0;
  OptionRefusal refusal;
};

class PortWizardModel {
 public:
  static constexpr std::uint32_t kMulticast = 2;
  static constexpr std::uint32_t kDynamicSlp = 4;

  explicit PortWizardModel(TcvnObjectMgr& cache) : cache_(cache) {}

  TcvnObjectMgr& cache() const { return cache_; }
  TcvnQueue* queue() const { return queue_; }
  [[nodiscard]] bool slp() const { return queue_ && queue_->DestinationType == kDynamicSlp; }

  // The queues the user may choose: those not marked deleted, in cache order.
  std::vector<const TcvnQueue*> listed_queues() const;
  // A new queue becomes the edited one; `copy_count_one` on the wizard's very first use.
  [[nodiscard]] bool take_new_queue(bool copy_count_one);
  // The queue with the id; false (and no edited queue) when it is gone.
  [[nodiscard]] bool take_queue(std::uint32_t id);
  void SetName(const std::string& name);

  std::vector<DestinationRow> destination_rows() const;
  enum class AddResult { Added, Duplicate, NoObject };
  [[nodiscard]] AddResult AddDestination(const std::string& address, std::uint32_t protocol, std::uint32_t port);
  // Moves the destination at `index` one place up (-1) or down (+1).
  void move_destination(std::size_t index, int step);
  void delete_destination(std::uint32_t destination);
  // The Multicast/Broadcast choice, taken when the destinations page is left.
  void set_multicast(bool on);

  // The options of a dynamic queue: missing ones get their protocol's default (the queue name
  // comes from the pick, not from the queue).
  void default_missing_slp_options();

  // Every LPR/LPD destination of the queue needs a valid queue name.
  [[nodiscard]] std::optional<FinishRefusal> finish_check() const;
  // False when the library refused a change.
  [[nodiscard]] bool finish() const { return cache_.ApplyChanges(); }
  void Cancel() const { cache_.Reload(); }

 private:
  void drop_new_queue();
  [[nodiscard]] bool listed(std::uint32_t destination) const;

  TcvnObjectMgr& cache_;
  TcvnQueue* queue_ = nullptr;
};

}  // namespace deskpane
