#pragma once
// Finding a queue by its name. The queues of the current user are the subkeys of
// Software\Corvane\Pellanor\Queues under HKEY_CURRENT_USER: each key's name is the queue id
// in hexadecimal, its default value the queue's name.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace pushjob {

struct QueueEntry {
  std::string key_name;
  std::string name;
};

// The queues key opened for reading; when it cannot be opened, says so on standard output.
std::optional<platform::registry::RegKey> open_queues_key();

// The queue at that index, or nothing when its key or its name cannot be read (which ends
// every walk over the queues).
std::optional<QueueEntry> read_queue_entry(const platform::registry::RegKey& queues, std::uint32_t index);

// The id of the queue whose name is exactly `port`, or 0; when no queue has that name, says
// so on standard output and lists the names there are.
std::uint32_t find_queue_id(const std::string& port);

}  // namespace pushjob
