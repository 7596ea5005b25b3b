/*
 * Converts uids and gids to SID texts and back. Parsing is strict so that each id has exactly one
 * text: root is written and read only as S-1-5-18, and parse_id refuses any number not in its
 * shortest decimal form.
 */
#include "platform/identity/sid.h"

#include <charconv>

namespace platform::identity {
namespace {

constexpr std::string_view kUserPrefix = "S-1-22-1-";
constexpr std::string_view kGroupPrefix = "S-1-22-2-";

// A canonical unsigned decimal number that fits 32 bits and is not (id_t)-1.
std::optional<std::uint32_t> parse_id(std::string_view digits) {
  // Rejects "" and leading zeros such as "007"; "0" itself passes.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  // Signs and other characters fail here, before from_chars sees them.
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // "4294967296" overflows and fails in from_chars; "4294967295" fits but is refused as
  // UINT32_MAX.
  if (ec != std::errc{} || end != digits.data() + digits.size() || value == UINT32_MAX) return std::nullopt;
  return value;
}

}  // namespace

std::string sid_of_uid(uid_t uid) {
  // uid 0 becomes S-1-5-18, never S-1-22-1-0, matching what uid_of_sid accepts.
  if (uid == 0) return std::string(kLocalSystemSid);
  return std::string(kUserPrefix) + std::to_string(uid);
}

// Groups have no special case: gid 0 is S-1-22-2-0, and gid_of_sid accepts it back.
std::string sid_of_gid(gid_t gid) { return std::string(kGroupPrefix) + std::to_string(gid); }

std::optional<uid_t> uid_of_sid(std::string_view sid) {
  if (sid == kLocalSystemSid) return uid_t{0};
  if (!sid.starts_with(kUserPrefix)) return std::nullopt;
  auto id = parse_id(sid.substr(kUserPrefix.size()));
  if (!id || *id == 0) return std::nullopt;  // root has one name only
  return static_cast<uid_t>(*id);
}

std::optional<gid_t> gid_of_sid(std::string_view sid) {
  if (!sid.starts_with(kGroupPrefix)) return std::nullopt;
  auto id = parse_id(sid.substr(kGroupPrefix.size()));
  if (!id) return std::nullopt;
  return static_cast<gid_t>(*id);
}

}  // namespace platform::identity
