#include "pushjob/queue_lookup.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/files/shown_input.h"
#include "platform/registry/registry.h"
#include "platform/text/utf8.h"
#include "spoolcore/private/store_keys.h"

namespace pushjob {

namespace reg = platform::registry;
using platform::files::shown_input;
using platform::text::character_count;

namespace {

struct QueueEntry {
  std::string key_name;
  std::string name;
  std::optional<std::uint32_t> id;  // nothing when the key's name is not a queue id
};

// A queue's key name is its id: one to eight hexadecimal digits and nothing else, not 0.
std::optional<std::uint32_t> queue_id_of_key_name(std::string_view key_name) {
  if (key_name.empty() || key_name.size() > 8) return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(key_name.data(), key_name.data() + key_name.size(), id, 16);
  if (error != std::errc() || end != key_name.data() + key_name.size() || id == 0) return std::nullopt;
  return id;
}

// The queues key opened for reading; when it cannot be opened, says so on standard output.
std::optional<reg::RegKey> open_queues_key() {
  reg::RegKey queues;
  const std::string path = spoolcore::store_keys::product_path(spoolcore::store_keys::kQueues);
  reg::Status status = reg::open_key(reg::RootKey::CurrentUser, path, reg::Access::Read, queues);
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
  entry.id = queue_id_of_key_name(entry.key_name);
  return entry;
}

void list_queue_names(const reg::RegKey& queues) {
  for (std::uint32_t index = 0;; ++index) {
    auto entry = read_queue_entry(queues, index);
    if (!entry) return;
    if (entry->id) std::printf("\t%s\n", shown_input(entry->name).c_str());
  }
}

}  // namespace

std::uint32_t find_queue_id(const std::string& port, bool verbose) {
  if (character_count(port) > kMaxPortChars) {
    std::printf("Virtual printer port name too long: '%s' has %zu characters, at most %zu\n", shown_input(port).c_str(),
                character_count(port), kMaxPortChars);
    return 0;
  }
  auto queues = open_queues_key();
  if (!queues) return 0;
  reg::Snapshot snapshot(*queues);  // the search and the listing see the same queues
  for (std::uint32_t index = 0;; ++index) {
    auto entry = read_queue_entry(*queues, index);
    if (!entry) break;
    if (!entry->id) {
      if (verbose)
        std::printf("** Skipped virtual printer port '%s': its key '%s' is not a queue id\n",
                    shown_input(entry->name).c_str(), shown_input(entry->key_name).c_str());
      continue;
    }
    if (entry->name == port) return *entry->id;
  }
  std::printf("Could not locate virtual printer port '%s'\nCurrent ports include:\n", shown_input(port).c_str());
  list_queue_names(*queues);
  return 0;
}

}  // namespace pushjob
