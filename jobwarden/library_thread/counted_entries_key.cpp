/*
 * Keeps each job's counted entries in the user's hive, under a Counted Entries key of the product
 * key, as one string value per job, and reads them all back. write_counted_entries creates the key
 * only when there is something to store, and deletes the job's value when the counts are zero.
 * read_counted_entries walks every value and keeps only those whose name parses as a hexadecimal
 * id and whose text is two decimal numbers split by a space.
 */
#include "jobwarden/library_thread/counted_entries_key.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/private/store_keys.h"

namespace jobwarden {

namespace reg = platform::registry;

namespace {

const std::string kCountedEntriesKey = std::string(spoolcore::store_keys::kProduct) + "\\Counted Entries";

std::string value_name(std::uint32_t job) {
  char name[9];
  // %.8X pads to eight uppercase hexadecimal digits, so job 0x1A2B becomes "00001A2B"; the nine
  // bytes leave room for the terminator.
  std::snprintf(name, sizeof name, "%.8X", job);
  return name;
}

bool parse(std::string_view text, std::uint32_t& out, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  // from_chars alone accepts a prefix such as "12x"; requiring the end to reach the text's end
  // rejects trailing characters, and the error check rejects values that overflow 32 bits.
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool write_counted_entries(std::uint32_t job, const CountedEntries& counted) {
  reg::RegKey key;
  if (!counted.any()) {
    const reg::Status opened = reg::open_key(reg::RootKey::CurrentUser, kCountedEntriesKey, reg::Access::All, key);
    // With no key there is nothing to remove, so this counts as success and no empty key is
    // created.
    if (opened == reg::Status::NotFound) return true;
    if (opened != reg::Status::Ok) return false;
    const reg::Status deleted = key.delete_value(value_name(job));
    // A value that is already gone is the same outcome as deleting it.
    return deleted == reg::Status::Ok || deleted == reg::Status::NotFound;
  }
  if (reg::create_key(reg::RootKey::CurrentUser, kCountedEntriesKey, key) != reg::Status::Ok) return false;
  const std::string text = std::to_string(counted.repeats) + " " + std::to_string(counted.printer_messages);
  return key.set_string(value_name(job), text) == reg::Status::Ok;
}

std::unordered_map<std::uint32_t, CountedEntries> read_counted_entries() {
  std::unordered_map<std::uint32_t, CountedEntries> out;
  reg::RegKey key;
  if (reg::open_key(reg::RootKey::CurrentUser, kCountedEntriesKey, reg::Access::Read, key) != reg::Status::Ok)
    return out;
  std::string name;
  // Enumeration stops at the first index that does not return Ok.
  for (std::uint32_t index = 0; key.enum_value(index, name) == reg::Status::Ok; ++index) {
    std::string text;
    if (key.get_string(name, text) != reg::Status::Ok) continue;
    const std::size_t space = text.find(' ');
    std::uint32_t job = 0;
    CountedEntries counted;
    // A value that is not ours to read is left as it is.
    const std::string_view view(text);
    // find gives the first space, so "3 4 5" is skipped: the second parse sees "4 5" and stops
    // short of its end.
    if (space == std::string::npos || !parse(name, job, 16) || !parse(view.substr(0, space), counted.repeats) ||
        !parse(view.substr(space + 1), counted.printer_messages))
      continue;
    out[job] = counted;
  }
  return out;
}

}  // namespace jobwarden
