#pragma once
// Finding a queue by its name. The queues of the current user are the subkeys of
// Software\Corvane\Pellanor\Queues under HKEY_CURRENT_USER: each key's name is the queue id
// in hexadecimal, its default value the queue's name.

#include <cstdint>
#include <string>

namespace pushjob {

// The id of the queue whose name is exactly `port`, or 0; when no queue has that name, says
// so on standard output and lists the names there are.
std::uint32_t find_queue_id(const std::string& port);

}  // namespace pushjob
