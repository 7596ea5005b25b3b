#pragma once
// A disk that fails on request, for testing what the registry does when its hive file cannot
// be read, written or synced. It is a SQLite file layer (VFS) that wraps the default one and
// becomes the default: every database opened after the first call of faulty_disk() goes
// through it. Until a fault is armed it only passes each call on.
//
// Arming a fault makes the Nth matching file operation from then on fail once, the way a
// real disk fails: an I/O error on any read, write, truncation or sync; "disk full" on a
// write or truncation; a failed sync.

#include <cstdint>

namespace platform::testing {

enum class DiskFault {
  IoError,    // the Nth read, write, truncate or sync fails with an I/O error
  DiskFull,   // the Nth write or truncate finds the disk full
  SyncFails,  // the Nth sync fails
};

class FaultyDisk {
 public:
  // Only the Nth matching operation after this call fails (n >= 1).
  void arm(DiskFault fault, int n);
  // Disarms; true when the armed fault happened.
  bool disarm();

  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

 private:
  friend FaultyDisk& faulty_disk();
  FaultyDisk();
};

// The one layer of the process, installed at the first call. It stays for the life of the
// process: databases opened through it may outlive any test.
FaultyDisk& faulty_disk();

}  // namespace platform::testing
