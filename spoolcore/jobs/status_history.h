#pragma once
// A job's status history as it is stored in its key: `Status` holds the entries one after
// another, 20 bytes each (category, code, time, extra, text offset; 32-bit little-endian
// numbers, no header), and `StatusAmp` their texts one after another, each with its NUL. An
// entry's text offset is the size StatusAmp had before its text was added, 0xFFFFFFFF for an
// entry without text. A reset restarts Status and keeps StatusAmp, so later offsets continue
// after the old texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"

namespace spoolcore {

inline constexpr std::size_t kStoredEntrySize = 20;
inline constexpr std::uint32_t kNoText = 0xFFFFFFFFu;

struct StoredStatusEntry {
  std::uint32_t category = 0;
  std::uint32_t code = 0;
  std::uint32_t time = 0;
  std::uint32_t extra = 0;
  std::uint32_t text = kNoText;  // offset in StatusAmp
};

// Number of whole entries in a Status value; trailing bytes that fill no entry are ignored.
inline std::size_t stored_entry_count(std::span<const std::byte> status) { return status.size() / kStoredEntrySize; }
StoredStatusEntry stored_entry_at(std::span<const std::byte> status, std::size_t index);
void append_stored_entry(std::vector<std::byte>& status, const StoredStatusEntry& entry);

// An entry to be added to a history.
struct NewStatusEntry {
  StatusCategory category = StatusCategory::Information;
  std::uint32_t code = 0;
  std::string_view text;
  std::uint32_t extra = 0;
  std::uint32_t time = 0;
};

// Appends entries, in their order, to the history in an open job key (a Reset entry restarts
// it, without its text), as if each were appended alone: each value is read at most once and
// rewritten whole once. The caller makes this part of a transaction. False when a read or
// write failed.
[[nodiscard]] bool append_status_history(const platform::registry::RegKey& job_key,
                                         std::span<const NewStatusEntry> entries);

// The text that an entry's offset names in the pool, or nothing: no text, an offset outside
// the pool, or a text without its NUL inside the pool.
[[nodiscard]] std::optional<std::string_view> text_in_pool(std::span<const std::byte> pool, std::uint32_t offset);

// The history of a job read in one consistent view.
struct StatusHistory {
  std::vector<std::byte> status;
  std::vector<std::byte> pool;

  std::size_t entry_count() const { return stored_entry_count(status); }
  // The size of the handed-out form: the entries as JobStatusEntry records, then the pool.
  std::uint64_t handed_out_size() const;
  // Writes the handed-out form at `buffer` (handed_out_size() bytes): entries whose texts
  // point into the copy of the pool behind them, or are null.
  void hand_out(std::byte* buffer) const;
};

// Reads Status and StatusAmp of a job key together; nothing when they cannot be read.
[[nodiscard]] std::optional<StatusHistory> read_status_history(const platform::registry::RegKey& job_key);

}  // namespace spoolcore
