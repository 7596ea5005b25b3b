#include "pushjob/queue_lookup.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/registry/registry.h"

namespace pushjob {

namespace reg = platform::registry;

namespace {

struct QueueEntry {
  std::string key_name;
  std::string name;
};

constexpr std::string_view kQueuesKey = "Software\\Corvane\\Pellanor\\Queues";

// The key name read as a hexadecimal number: reading stops at the first character that is
// not a hexadecimal digit, no digit gives 0, a number too large for 32 bits gives the largest.
std::uint32_t queue_id_of_key_name(std::string_view key_name) {
  std::uint32_t id = 0;
  const std::errc error = std::from_chars(key_name.data(), key_name.data() + key_name.size(), id, 16).ec;
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint32_t>::max();
  return error == std::errc() ? id : 0;
}

// The queues key opened for reading; when it cannot be opened, says so on standard output.
std::optional<reg::RegKey> open_queues_key() {
  reg::RegKey queues;
  reg::Status status = reg::open_key(reg::RootKey::CurrentUser, kQueuesKey, reg::Access::Read, queues);
  if (status == reg::Status::Ok) return queues;
  std::printf("Error getting setup information: %s\n", reg::status_message(status).c_str());
  std::fputs(
      "Could not locate Pellanor virtual printer ports for current user.\n"
      "Please use the interface to create one or more ports.\n",
      stdout);
  return std::nullopt;
}

// The queue at that index, or nothing when its key or its name cannot be read (which ends
// every walk over the queues).
std::optional<QueueEntry> read_queue_entry(const reg::RegKey& queues, std::uint32_t index) {
  QueueEntry entry;
  if (queues.enum_key(index, entry.key_name) != reg::Status::Ok) return std::nullopt;
  reg::RegKey queue;
  if (queues.open(entry.key_name, reg::Access::Read, queue) != reg::Status::Ok) return std::nullopt;
  if (queue.get_string("", entry.name) != reg::Status::Ok) return std::nullopt;
  return entry;
}

void list_queue_names(const reg::RegKey& queues) {
  for (std::uint32_t index = 0;; ++index) {
    auto entry = read_queue_entry(queues, index);
    if (!entry) return;
    std::printf("\t%s\n", entry->name.c_str());
  }
}

}  // namespace

std::uint32_t find_queue_id(const std::string& port) {
  auto queues = open_queues_key();
  if (!queues) return 0;
  reg::Snapshot snapshot(*queues);  // the search and the listing see the same queues
  for (std::uint32_t index = 0;; ++index) {
    auto entry = read_queue_entry(*queues, index);
    if (!entry) break;
    if (entry->name == port) return queue_id_of_key_name(entry->key_name);
  }
  std::printf("Could not locate virtual printer port '%s'\nCurrent ports include:\n", port.c_str());
  list_queue_names(*queues);
  return 0;
}

}  // namespace pushjob
