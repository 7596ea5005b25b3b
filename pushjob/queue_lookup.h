#pragma once
// Finding a queue by its name. The queues of the current user are the subkeys of
// Software\Corvane\Pellanor\Queues under HKEY_CURRENT_USER: each key's name is the queue id
// in hexadecimal, its default value the queue's name.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pushjob {

// Queue names are read into buffers of 256 characters: a longer port names no queue.
inline constexpr std::size_t kMaxPortChars = 255;

// The id of the queue whose name is exactly `port`, or 0; when no queue has that name, says
// so on standard output and lists the names there are. A queue whose key name is not its id
// is skipped; `verbose` says so.
[[nodiscard]] std::uint32_t find_queue_id(const std::string& port, bool verbose);

}  // namespace pushjob
