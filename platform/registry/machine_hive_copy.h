#pragma once
// The machine hive as the users who do not own it read it. The hive itself, its WAL and its
// shared-memory file are its owner's alone (mode 0600): a reader who could open them could
// also hold SQLite's locks on them (a read lock on the write-lock byte of the shared memory)
// and so delay or fail every write of the owner. Readers get a copy instead, "<hive>-copy"
// (mode 0644), which the owner writes anew after each change it commits and puts in place
// with one rename: nothing changes an open copy, so they read it without any lock, and no
// reader can hold up the owner.

#include <filesystem>

#include "platform/registry/hive.h"

namespace platform::registry {

std::filesystem::path machine_hive_copy_file(const std::filesystem::path& hive);

// Closes the hive's files that exist to group and others (0600); done by the owner before it
// opens the hive, for files made by a version that left them open.
void close_to_others(const std::filesystem::path& hive);

// For the owner's open hive: writes the copy now when it is missing or older than the hive,
// and again after every change the hive commits.
void publish_for_readers(const std::filesystem::path& file, Hive& hive);

// For a reader: the copy is missing or older than the hive or its WAL (its owner could not
// write it), by the files' times, which a reader may look at.
bool copy_is_older_than_hive(const std::filesystem::path& hive);
// This process may read the hive and its WAL files itself; by default only their owner may.
bool may_read_whole_hive(const std::filesystem::path& hive);

}  // namespace platform::registry
