/*
 * Turns message names into registered message identifiers and posts them to the windows of the
 * library's user; a name that cannot be registered (identifier 0) is skipped, not posted.
 */
#include "spoolcore/frame/announcements.h"

#include <vector>

#include "platform/ipc/registered_message.h"
#include "platform/ipc/window_registry.h"
#include "spoolcore/frame/installed_program.h"

namespace spoolcore {

namespace ipc = platform::ipc;

bool can_register(std::string_view message_name) { return ipc::register_message(message_name) != 0; }

bool broadcast_registered(std::string_view message_name, std::uint64_t wparam, std::uint64_t lparam) {
  const std::uint32_t message = ipc::register_message(message_name);
  if (message == 0) return false;
  ipc::broadcast_message(message, wparam, lparam, library_user());
  return true;
}

// Collects every identifier first so that broadcast_messages gets one list; the reserve covers all
// announcements, even the ones that are skipped.
void broadcast_registered(std::span<const Announcement> announcements) {
  std::vector<ipc::PostedMessage> messages;
  messages.reserve(announcements.size());
  for (const Announcement& announcement : announcements) {
    const std::uint32_t message = ipc::register_message(announcement.message_name);
    if (message != 0) messages.push_back({message, announcement.wparam, announcement.lparam});
  }
  ipc::broadcast_messages(messages, library_user());
}

}  // namespace spoolcore
