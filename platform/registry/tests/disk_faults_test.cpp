// The registry on a failing disk: under an I/O error, a full disk or a failed sync at each
// file operation in turn, a single write, a transaction and a script import report the
// failure, the hive still opens, and everything acknowledged before is there. A change that
// reports success is there too, and a change of several values is there whole or not at all.

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/paths/state_paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/regscript.h"
#include "platform/registry/tests/child_process.h"
#include "testing/faulty_disk.h"
#include "testing/state_root.h"

namespace platform::registry {
namespace {

using platform::testing::DiskFault;
using platform::testing::faulty_disk;

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Faults";
constexpr const char* kMachineKey = "HKEY_LOCAL_MACHINE\\Software\\Faults";
// Past this many operations a change would have to be far larger than these.
constexpr int kMostOperations = 400;

// What another process finds in a hive: the script of the key, or the error.
testing::Finished exported_by_another_process(const char* key) {
  return testing::run_program(PELLANOR_REG_TOOL, {"export", key});
}

bool holds(const std::string& script, const std::string& line) { return script.find(line) != std::string::npos; }

struct Change {
  const char* name;
  std::function<Status()> run;
  std::vector<std::string> lines;  // what the hive holds after it, all or none
  const char* key = kKey;          // the key whose script holds them
};

Status write_one() {
  RegKey key;
  if (Status status = open_key(kKey, Access::All, key); status != Status::Ok) return status;
  return key.set_string("Single", "one write");
}

Status write_in_transaction() {
  RegKey key;
  if (Status status = open_key(kKey, Access::All, key); status != Status::Ok) return status;
  Transaction transaction(key);
  if (transaction.status() != Status::Ok) return transaction.status();
  RegKey child;
  if (Status status = key.create("Child", child); status != Status::Ok) return status;
  for (const char* name : {"First", "Second", "Third"})
    if (Status status = child.set_string(name, std::string(3000, name[0])); status != Status::Ok) return status;
  return transaction.commit();
}

Status import_a_script() {
  std::vector<std::string> errors;
  return import_script(
      "REGEDIT4\n\n"
      "[HKEY_CURRENT_USER\\Software\\Faults\\Imported]\n\"Count\"=dword:0000002a\n\"Text\"=\"from a script\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\Faults\\Imported\\Below]\n@=\"deeper\"\n",
      errors);
}

// The first write to the machine hive, which this process has not opened yet: the file is
// made and set up under the fault.
Status write_to_a_new_hive() {
  RegKey key;
  if (Status status = create_key(kMachineKey, key); status != Status::Ok) return status;
  return key.set_string("Machine", "first write");
}

const Change kChanges[] = {
    {"single write", write_one, {"\"Single\"=\"one write\""}},
    {"transaction",
     write_in_transaction,
     {"[HKEY_CURRENT_USER\\Software\\Faults\\Child]", "\"First\"=\"FFF", "\"Second\"=\"SSS", "\"Third\"=\"TTT"}},
    {"script import",
     import_a_script,
     {"\"Count\"=dword:0000002a", "\"Text\"=\"from a script\"",
      "[HKEY_CURRENT_USER\\Software\\Faults\\Imported\\Below]"}},
    {"first write to a new hive", write_to_a_new_hive, {"\"Machine\"=\"first write\""}, kMachineKey},
};

struct Fault {
  DiskFault kind;
  const char* name;
};

const Fault kFaults[] = {
    {DiskFault::IoError, "I/O error"},
    {DiskFault::DiskFull, "disk full"},
    {DiskFault::SyncFails, "failed sync"},
};

// What was acknowledged before the change: a value of its own and one in the same key.
Status acknowledge_before() {
  RegKey key;
  if (Status status = create_key(kKey, key); status != Status::Ok) return status;
  if (Status status = key.set_string("Before", "acknowledged"); status != Status::Ok) return status;
  return key.set_dword("Number", 7);
}

// Each kind of fault at each change is a test of its own: the cases run side by side.
struct FaultAtChange {
  Fault fault;
  Change change;
};

// Its name in the test's name: "IOError_SingleWrite".
void PrintTo(const FaultAtChange& c, std::ostream* out) {
  for (const char* words : {c.fault.name, "_", c.change.name}) {
    bool capital = true;
    for (const char* letter = words; *letter != '\0'; ++letter) {
      const auto byte = static_cast<unsigned char>(*letter);
      if (std::isalnum(byte) == 0 && byte != '_') {
        capital = true;
        continue;
      }
      *out << static_cast<char>(capital ? std::toupper(byte) : byte);
      capital = false;
    }
  }
}

std::vector<FaultAtChange> every_fault_at_every_change() {
  std::vector<FaultAtChange> cases;
  for (const Fault& fault : kFaults)
    for (const Change& change : kChanges) cases.push_back({fault, change});
  return cases;
}

class ChangeUnderFault : public ::testing::TestWithParam<FaultAtChange> {};

TEST_P(ChangeUnderFault, FailsWholeAndKeepsWhatWasAcknowledged) {
  const auto& [fault, change] = GetParam();
  faulty_disk();  // before any hive of this process opens
  bool fault_happened = true;
  for (int n = 1; fault_happened; ++n) {
    SCOPED_TRACE(std::string(fault.name) + " at operation " + std::to_string(n) + " of a " + change.name);
    ASSERT_LT(n, kMostOperations);
    platform::testing::ScopedStateRoot root("disk-faults");
    ASSERT_EQ(acknowledge_before(), Status::Ok);

    faulty_disk().arm(fault.kind, n);
    const Status status = change.run();
    fault_happened = faulty_disk().disarm();
    if (!fault_happened) {
      EXPECT_EQ(status, Status::Ok);
    }

    testing::Finished before = exported_by_another_process(kKey);
    ASSERT_EQ(before.exit_code, 0) << before.err;
    EXPECT_TRUE(holds(before.out, "\"Before\"=\"acknowledged\"")) << before.out;
    EXPECT_TRUE(holds(before.out, "\"Number\"=dword:00000007")) << before.out;
    testing::Finished changed = exported_by_another_process(change.key);
    std::size_t present = 0;
    for (const std::string& line : change.lines) present += holds(changed.out, line) ? 1 : 0;
    // A disk that failed once has not damaged the hive, and the caller is not told so.
    EXPECT_NE(status, Status::BadDatabase) << last_hive_error();
    if (status == Status::Ok) {
      EXPECT_EQ(present, change.lines.size()) << changed.out << changed.err;
    } else {
      EXPECT_TRUE(present == 0 || present == change.lines.size()) << changed.out;
    }

    // The process goes on working with the same hive.
    RegKey key;
    ASSERT_EQ(create_key(change.key, key), Status::Ok) << last_hive_error();
    EXPECT_EQ(key.set_string("After", "still writable"), Status::Ok);
    std::string after;
    EXPECT_EQ(key.get_string("After", after), Status::Ok);
  }
}

INSTANTIATE_TEST_SUITE_P(DiskFaults, ChangeUnderFault, ::testing::ValuesIn(every_fault_at_every_change()));

// The copy of the machine hive is at least as new as the hive and its WAL.
bool copy_is_current() {
  const std::string hive = paths::machine_hive_file().string();
  struct stat copy {};
  if (::stat((hive + "-copy").c_str(), &copy) != 0) return false;
  for (const char* suffix : {"", "-wal"}) {
    struct stat source {};
    if (::stat((hive + suffix).c_str(), &source) == 0 &&
        (copy.st_mtim.tv_sec < source.st_mtim.tv_sec ||
         (copy.st_mtim.tv_sec == source.st_mtim.tv_sec && copy.st_mtim.tv_nsec < source.st_mtim.tv_nsec)))
      return false;
  }
  return true;
}

// A change of the machine hive whose copy for the other users could not be written is kept,
// and the process is told so; the next change that can write the copy writes it.
TEST(DiskFaults, AMachineHiveChangeWhoseCopyFailsIsKeptAndSaysSo) {
  faulty_disk();
  int copies_failed = 0;
  bool fault_happened = true;
  for (int n = 1; fault_happened; ++n) {
    SCOPED_TRACE("disk full at operation " + std::to_string(n));
    ASSERT_LT(n, kMostOperations);
    platform::testing::ScopedStateRoot root("copy-faults");
    RegKey key;
    ASSERT_EQ(create_key(kMachineKey, key), Status::Ok) << last_hive_error();
    ASSERT_EQ(key.set_string("Value", "before"), Status::Ok);
    ASSERT_FALSE(stale_readers_copy());

    faulty_disk().arm(DiskFault::DiskFull, n);
    const Status status = key.set_string("Value", "after");
    fault_happened = faulty_disk().disarm();
    if (status != Status::Ok) continue;  // the change itself failed, and said so
    std::string value;
    EXPECT_EQ(key.get_string("Value", value), Status::Ok);
    EXPECT_EQ(value, "after");
    const std::optional<std::string> stale = stale_readers_copy();
    EXPECT_EQ(!stale, copy_is_current());
    if (!stale) continue;
    ++copies_failed;
    EXPECT_NE(stale->find("machine.hive-copy"), std::string::npos) << *stale;

    ASSERT_EQ(key.set_string("Value", "later"), Status::Ok);
    EXPECT_FALSE(stale_readers_copy());
    EXPECT_TRUE(copy_is_current());
  }
  EXPECT_GT(copies_failed, 0) << "no fault met the copy";
}

}  // namespace
}  // namespace platform::registry
