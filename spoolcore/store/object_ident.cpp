/*
 * Converts key names to identifiers and back, and picks a new identifier by stepping from the
 * current wall-clock second through a per-thread IdentSteps sequence until no user-root key of the
 * kind has that name.
 */
#include "spoolcore/store/object_ident.h"

#include "platform/clock/clock.h"
#include "spoolcore/frame/root_keys.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/object_kinds.h"

namespace spoolcore {

namespace reg = platform::registry;

std::uint32_t ident_of_key_name(std::string_view key_name) {
  std::uint64_t value = 0;
  for (char c : key_name) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    value = value * 16 + digit;
    // The check after each digit keeps the value below 2^36 before the next multiply, so
    // "100000000" (nine digits) stops at 0xFFFFFFFF instead of growing further.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(value);
}

std::string key_name_of_ident(std::uint32_t id) { return store_keys::object_key_name(id); }

std::uint32_t next_free_ident(std::uint32_t start, IdentSteps& steps, const std::function<bool(std::uint32_t)>& taken) {
  std::uint32_t candidate = start;
  for (;;) {
    // Unsigned addition wraps modulo 2^32, so a start near the top continues from small numbers; a
    // step of 0 repeats the same candidate.
    candidate += steps.next();
    if (candidate != 0 && candidate != 0xFFFFFFFFu && !taken(candidate)) return candidate;
  }
}

std::uint32_t new_object_ident(ObjectKind kind) {
  // Because the sequence continues across calls on one thread, two identifiers asked for within
  // the same second follow different steps.
  thread_local IdentSteps steps;
  const std::string prefix = kind_key_prefix(*kind_info(kind));
  auto now = static_cast<std::uint32_t>(platform::clock::system_clock().wall_seconds());
  return next_free_ident(now, steps, [&](std::uint32_t candidate) {
    // An existing key is taken even when this caller may only read it.
    reg::RegKey key;
    return open_user_key(prefix + key_name_of_ident(candidate), reg::Access::Read, key) == reg::Status::Ok;
  });
}

}  // namespace spoolcore
