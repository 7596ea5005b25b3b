/*
 * Arranges and reads the registry for the tests. machine_key makes keys under LocalMachine, and
 * UserRegistry makes them below the user's SID plus the product path under Users. add_queue and
 * map_printer write what the monitor reads, and jobs reads back what the monitor stored. Any key
 * that cannot be made is only a non-fatal EXPECT failure, and the key is returned anyway.
 */
#pragma once
// The registry as a test arranges and reads it: the test user's queue and printer map, the jobs
// stored in that user's hive, and the machine's keys.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace portcatcher::testing {

namespace reg = platform::registry;

struct StoredJob {
  std::string name, user_name, temp_file;
  std::uint32_t queue = 0;
  std::uint32_t copies = 1;
};

inline reg::RegKey machine_key(const std::string& path) {
  reg::RegKey key;
  EXPECT_EQ(reg::create_key(reg::RootKey::LocalMachine, path, key), reg::Status::Ok);
  return key;
}

class UserRegistry {
 public:
  // The trailing backslash lets key paths be appended directly, for example the SID followed by
  // "\Software\Corvane\Pellanor\Jobs".
  explicit UserRegistry(std::string sid) : product_(std::move(sid) + "\\Software\\Corvane\\Pellanor\\") {}

  reg::RegKey key(const std::string& below_product) const {
    reg::RegKey key;
    EXPECT_EQ(reg::create_key(reg::RootKey::Users, product_ + below_product, key), reg::Status::Ok);
    return key;
  }

  // A queue "Office" without destinations, as the wizard leaves it.
  void add_queue(std::uint32_t id) const {
    char name[16];
    // For example, 0x1234 gives "Queues\00001234": 7 + 8 = 15 characters plus the NUL fill the 16
    // bytes.
    std::snprintf(name, sizeof name, "Queues\\%.8X", id);
    reg::RegKey queue = key(name);
    // The default value holds the queue's name.
    queue.set_string("", "Office");
    queue.set_string("Destinations", "");
    queue.set_dword("CopyCount", 1);
  }

  void map_printer(const std::string& printer, std::uint32_t queue) const {
    key("Printer Map").set_dword(printer, queue);
  }

  std::vector<StoredJob> jobs() const {
    std::vector<StoredJob> out;
    reg::RegKey jobs_key;
    // A hive that has no Jobs key yet gives an empty list, not a failure, because the key is
    // opened rather than created.
    if (reg::open_key(reg::RootKey::Users, product_ + "Jobs", reg::Access::Read, jobs_key) != reg::Status::Ok)
      return out;
    std::string id;
    // Each subkey is one stored job, and its values are read into one StoredJob.
    for (std::uint32_t i = 0; jobs_key.enum_key(i, id) == reg::Status::Ok; ++i) {
      reg::RegKey job_key;
      jobs_key.open(id, reg::Access::Read, job_key);
      StoredJob job;
      job_key.get_string("", job.name);
      job_key.get_string("UserName", job.user_name);
      job_key.get_string("TempFile", job.temp_file);
      job_key.get_dword("QueueID", job.queue);
      job_key.get_dword("Copies", job.copies);
      out.push_back(job);
    }
    return out;
  }

 private:
  std::string product_;
};

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Data of every byte value, in no simple pattern.
inline std::string sample(std::size_t size) {
  std::string data(size, '\0');
  // For example, i = 2 gives 262 & 0xFF = 6, and the i / 977 term shifts the pattern by one every
  // 977 bytes.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return data;
}

}  // namespace portcatcher::testing
