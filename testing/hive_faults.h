#pragma once
// What can befall a user's hive while its user's programs run: another process of the user
// holds it locked, or its file is damaged. Each lasts as long as its object.

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform::testing {

// The hive held as SQLite's own locks in its shared memory hold it, taken with an open file
// description's lock, so that it conflicts with the locks of every process, this one included.
class HeldHiveLock {
 public:
  // Writers: the write lock (byte 120 of the shared memory), which readers pass. Everyone: the
  // write lock and every read mark (bytes 120 to 127), which readers need too.
  enum class Holds { Writers, Everyone };

  HeldHiveLock(const std::filesystem::path& hive, Holds holds)
      : fd_(::open((hive.string() + "-shm").c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = holds == Holds::Writers ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 120;
    lock.l_len = holds == Holds::Writers ? 1 : 8;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  HeldHiveLock(const HeldHiveLock&) = delete;
  HeldHiveLock& operator=(const HeldHiveLock&) = delete;
  ~HeldHiveLock() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// The hive's file replaced by bytes that are no database, beside empty WAL files; the hive and
// its own WAL files wait aside (a process that has them open keeps using them) and come back
// at the end.
class DamagedHive {
 public:
  // `owner`: the hive's user, when it is not this process's.
  explicit DamagedHive(const std::filesystem::path& hive, uid_t owner = ::geteuid()) : hive_(hive) {
    for (const char* suffix : kSuffixes) {
      std::filesystem::rename(path(suffix), aside(suffix), ignored_);
      std::ofstream(path(suffix), std::ios::binary) << (*suffix == '\0' ? std::string(8192, 'x') : std::string());
      std::filesystem::permissions(path(suffix),
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      if (::chown(path(suffix).c_str(), owner, static_cast<gid_t>(-1)) != 0) ::unlink(path(suffix).c_str());
    }
  }
  DamagedHive(const DamagedHive&) = delete;
  DamagedHive& operator=(const DamagedHive&) = delete;
  ~DamagedHive() {
    for (const char* suffix : kSuffixes) {
      std::filesystem::remove(path(suffix), ignored_);
      std::filesystem::rename(aside(suffix), path(suffix), ignored_);
    }
  }

 private:
  static constexpr const char* kSuffixes[] = {"", "-wal", "-shm"};
  std::filesystem::path path(const char* suffix) const { return hive_.string() + suffix; }
  std::filesystem::path aside(const char* suffix) const { return hive_.string() + suffix + ".aside"; }
  std::filesystem::path hive_;
  std::error_code ignored_;
};

}  // namespace platform::testing
