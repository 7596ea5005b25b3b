// The registry on a failing disk: under an I/O error, a full disk or a failed sync at each
// file operation in turn, a single write, a transaction and a script import report the
// failure, the hive still opens, and everything acknowledged before is there. A change that
// reports success is there too, and a change of several values is there whole or not at all.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry/regscript.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/child_process.h"
#include "platform/testing/faulty_disk.h"
#include "platform/testing/state_root.h"

namespace platform::registry {
namespace {

using platform::testing::DiskFault;
using platform::testing::faulty_disk;

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Faults";
// Past this many operations a change would have to be far larger than these.
constexpr int kMostOperations = 400;

// What another process finds in the hive: the script of the test key, or the error.
testing::Finished exported_by_another_process() { return testing::run_program(PELLANOR_REG_TOOL, {"export", kKey}); }

bool holds(const std::string& script, const std::string& line) { return script.find(line) != std::string::npos; }

struct Change {
  const char* name;
  std::function<Status()> run;
  std::vector<std::string> lines;  // what the hive holds after it, all or none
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

const Change kChanges[] = {
    {"single write", write_one, {"\"Single\"=\"one write\""}},
    {"transaction",
     write_in_transaction,
     {"[HKEY_CURRENT_USER\\Software\\Faults\\Child]", "\"First\"=\"FFF", "\"Second\"=\"SSS", "\"Third\"=\"TTT"}},
    {"script import",
     import_a_script,
     {"\"Count\"=dword:0000002a", "\"Text\"=\"from a script\"", "[HKEY_CURRENT_USER\\Software\\Faults\\Imported\\Below]"}},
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

TEST(DiskFaults, ChangesFailWholeAndKeepWhatWasAcknowledged) {
  faulty_disk();  // before any hive of this process opens
  for (const Fault& fault : kFaults) {
    for (const Change& change : kChanges) {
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

        testing::Finished other = exported_by_another_process();
        ASSERT_EQ(other.exit_code, 0) << other.err;
        EXPECT_TRUE(holds(other.out, "\"Before\"=\"acknowledged\"")) << other.out;
        EXPECT_TRUE(holds(other.out, "\"Number\"=dword:00000007")) << other.out;
        std::size_t present = 0;
        for (const std::string& line : change.lines) present += holds(other.out, line) ? 1 : 0;
        if (status == Status::Ok) EXPECT_EQ(present, change.lines.size()) << other.out;
        else EXPECT_TRUE(present == 0 || present == change.lines.size()) << other.out;

        // The process goes on working with the same hive.
        RegKey key;
        ASSERT_EQ(open_key(kKey, Access::All, key), Status::Ok);
        EXPECT_EQ(key.set_string("After", "still writable"), Status::Ok);
        std::string after;
        EXPECT_EQ(key.get_string("After", after), Status::Ok);
      }
    }
  }
}

}  // namespace
}  // namespace platform::registry
