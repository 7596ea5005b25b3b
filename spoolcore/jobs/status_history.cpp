/*
 * Reads, appends to and hands out a job's status history, kept as two binary values of its key.
 * Status holds fixed 20-byte little-endian entries, and StatusAmp holds the NUL-terminated texts
 * those entries name by offset. append_status_history reads each value at most once, builds the
 * new bytes in memory and writes StatusAmp before Status. read_status_history takes both values
 * under one Snapshot of the key. StatusHistory::hand_out then turns them into JobStatusEntry
 * records followed by a copy of the pool, with text pointers aimed into that copy.
 */
#include "spoolcore/jobs/status_history.h"

#include <algorithm>
#include <cstring>

#include "spoolcore/frame/buffer_packing.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// Bytes are put together low to high, so the result does not depend on the host's byte order: 01
// 00 00 00 gives 1. Four readable bytes are the caller's duty.
std::uint32_t read_le32(const std::byte* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void put_le32(std::vector<std::byte>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
}

// The bytes of a value of any type; empty when it is missing.
reg::Status read_bytes(const reg::RegKey& key, std::string_view name, std::vector<std::byte>& out) {
  reg::Value value;
  reg::Status status = key.get_value(name, value);
  // A missing value counts as empty and Ok, so a job's first entry starts from an empty Status and
  // StatusAmp.
  if (status == reg::Status::NotFound) {
    out.clear();
    return reg::Status::Ok;
  }
  if (status == reg::Status::Ok) out = std::move(value.data);
  return status;
}

bool write_binary(const reg::RegKey& key, std::string_view name, const std::vector<std::byte>& data) {
  return key.set_value(name, reg::ValueType::Binary, data) == reg::Status::Ok;
}

}  // namespace

StoredStatusEntry stored_entry_at(std::span<const std::byte> status, std::size_t index) {
  // No bounds check: `index` must be below stored_entry_count(status). Index 2 reads bytes 40 to
  // 59.
  const std::byte* at = status.data() + index * kStoredEntrySize;
  return {read_le32(at), read_le32(at + 4), read_le32(at + 8), read_le32(at + 12), read_le32(at + 16)};
}

void append_stored_entry(std::vector<std::byte>& status, const StoredStatusEntry& entry) {
  put_le32(status, entry.category);
  put_le32(status, entry.code);
  put_le32(status, entry.time);
  put_le32(status, entry.extra);
  put_le32(status, entry.text);
}

bool append_status_history(const reg::RegKey& job_key, std::span<const NewStatusEntry> entries) {
  if (entries.empty()) return true;
  // A reset restarts Status: what stands before the last one is not read.
  const auto last_reset = std::find_if(entries.rbegin(), entries.rend(), [](const NewStatusEntry& entry) {
    return entry.category == StatusCategory::Reset;
  });
  const bool has_text = std::any_of(entries.begin(), entries.end(), [](const NewStatusEntry& entry) {
    return entry.category != StatusCategory::Reset && !entry.text.empty();
  });
  std::vector<std::byte> pool;
  // The pool is read only when some non-reset entry brings text; otherwise it is neither read nor
  // written, and the stored StatusAmp stays as it was.
  if (has_text && read_bytes(job_key, "StatusAmp", pool) != reg::Status::Ok) return false;
  std::vector<std::byte> status;
  // When any entry is a Reset, the old entries would be cleared anyway, so Status is not read.
  if (last_reset == entries.rend() && read_bytes(job_key, "Status", status) != reg::Status::Ok) return false;
  // Trailing bytes that fill no entry are dropped, so new entries start on a 20-byte boundary: 45
  // bytes keep 40.
  status.resize(stored_entry_count(status) * kStoredEntrySize);
  for (const NewStatusEntry& entry : entries) {
    StoredStatusEntry stored{static_cast<std::uint32_t>(entry.category), entry.code, entry.time, entry.extra, kNoText};
    if (entry.category == StatusCategory::Reset) {
      // The Reset entry itself is still appended below, so a restarted history begins with it.
      status.clear();
    } else if (!entry.text.empty()) {
      // The offset is the pool's size before the text: with a 6-byte pool, "Jam" gets offset 6 and
      // the pool grows to 10 bytes.
      stored.text = static_cast<std::uint32_t>(pool.size());
      const auto* bytes = reinterpret_cast<const std::byte*>(entry.text.data());
      pool.insert(pool.end(), bytes, bytes + entry.text.size());
      pool.push_back(std::byte{0});
    }
    append_stored_entry(status, stored);
  }
  // On a failed StatusAmp write, Status is not written at all.
  if (has_text && !write_binary(job_key, "StatusAmp", pool)) return false;
  return write_binary(job_key, "Status", status);
}

std::optional<std::string_view> text_in_pool(std::span<const std::byte> pool, std::uint32_t offset) {
  if (offset == kNoText || offset >= pool.size()) return std::nullopt;
  const char* start = reinterpret_cast<const char*>(pool.data()) + offset;
  // The search stops at the pool's end, so a text without its NUL is never read beyond the pool.
  const void* nul = std::memchr(start, '\0', pool.size() - offset);
  if (!nul) return std::nullopt;
  return std::string_view(start, static_cast<std::size_t>(static_cast<const char*>(nul) - start));
}

std::uint64_t StatusHistory::handed_out_size() const {
  // 64-bit, so the entry count times the record size cannot wrap around 32 bits.
  return static_cast<std::uint64_t>(entry_count()) * sizeof(JobStatusEntry) + pool.size();
}

void StatusHistory::hand_out(std::byte* buffer) const {
  const std::size_t count = entry_count();
  // The pool's copy sits right behind the records, and the texts point into it, so they live only
  // as long as `buffer`.
  std::byte* pool_copy = buffer + count * sizeof(JobStatusEntry);
  if (!pool.empty()) std::memcpy(pool_copy, pool.data(), pool.size());
  for (std::size_t i = 0; i < count; ++i) {
    const StoredStatusEntry stored = stored_entry_at(status, i);
    auto out = zeroed_record<JobStatusEntry>();
    out.Category = stored.category;
    out.Code = stored.code;
    out.Time = stored.time;
    out.Extra = stored.extra;
    // A text pointer is set only when the offset names a text that ends inside the pool; otherwise
    // it stays as zeroed_record left it.
    if (text_in_pool(pool, stored.text)) out.Text = reinterpret_cast<const char*>(pool_copy + stored.text);
    write_record(buffer + i * sizeof(JobStatusEntry), out);
  }
}

std::optional<StatusHistory> read_status_history(const reg::RegKey& job_key) {
  // The snapshot is held while both values are read, so the entries and the pool come from one
  // state of the key.
  reg::Snapshot snapshot(job_key);
  if (snapshot.status() != reg::Status::Ok) return std::nullopt;
  StatusHistory history;
  if (read_bytes(job_key, "Status", history.status) != reg::Status::Ok) return std::nullopt;
  if (read_bytes(job_key, "StatusAmp", history.pool) != reg::Status::Ok) return std::nullopt;
  return history;
}

}  // namespace spoolcore
