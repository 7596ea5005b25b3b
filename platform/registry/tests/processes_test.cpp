// Several processes on one hive at once, and a writer killed in the middle of its work.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/tests/child_process.h"
#include "platform/registry/tests/test_root.h"

namespace platform::registry {
namespace {

using testing::Child;

constexpr const char* kKey = "HKCU\\Software\\Shared";

class ProcessesTest : public testing::StateRootTest {};

std::set<std::string> value_names(const RegKey& key) {
  std::set<std::string> names;
  std::string name;
  for (std::uint32_t i = 0; key.enum_value(i, name) == Status::Ok; ++i) names.insert(name);
  return names;
}

TEST_F(ProcessesTest, EveryCommittedWriteOfTwoWritersIsKept) {
  constexpr int kCount = 150;
  Child first(REGISTRY_TEST_WRITER, {"values", kKey, "first", std::to_string(kCount)});
  Child second(REGISTRY_TEST_WRITER, {"values", kKey, "second", std::to_string(kCount)});
  int reported = 0;
  for (Child* child : {&first, &second})
    while (child->read_line()) ++reported;
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(reported, 2 * kCount);

  RegKey key;
  ASSERT_EQ(open_key(kKey, Access::Read, key), Status::Ok);
  std::set<std::string> names = value_names(key);
  EXPECT_EQ(names.size(), 2u * kCount);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_TRUE(names.count("first-" + std::to_string(i))) << i;
    EXPECT_TRUE(names.count("second-" + std::to_string(i))) << i;
  }
}

// Each round makes a new hive that six processes open at once: none of them may take the
// race for setting it up as a damaged hive.
TEST_F(ProcessesTest, ProcessesThatOpenANewHiveAtOnceAllSucceed) {
  constexpr int kRounds = 5;
  constexpr int kProcesses = 6;
  for (int round = 0; round < kRounds; ++round) {
    ::platform::testing::ScopedStateRoot fresh("registry-new-hive");
    ASSERT_FALSE(fresh.path().empty());
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < kProcesses; ++i)
      children.push_back(std::make_unique<Child>(
          REGISTRY_TEST_WRITER, std::vector<std::string>{"values", kKey, "p" + std::to_string(i), "1"}));
    for (auto& child : children) {
      while (child->read_line()) {
      }
      EXPECT_EQ(child->wait(), 0) << "round " << round;
    }
  }
}

TEST_F(ProcessesTest, ReadModifyWriteInTransactionsLosesNoIncrement) {
  constexpr int kSteps = 500;
  Child first(REGISTRY_TEST_WRITER, {"counter", kKey, std::to_string(kSteps)});
  Child second(REGISTRY_TEST_WRITER, {"counter", kKey, std::to_string(kSteps)});
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  RegKey key;
  ASSERT_EQ(open_key(kKey, Access::Read, key), Status::Ok);
  std::uint32_t n = 0;
  EXPECT_EQ(key.get_dword("n", n), Status::Ok);
  EXPECT_EQ(n, 2u * kSteps);
}

TEST_F(ProcessesTest, WriterKilledMidBurstLeavesEveryReturnedWrite) {
  Child writer(REGISTRY_TEST_WRITER, {"values", kKey, "burst", "1000000"});
  std::set<std::string> returned;
  while (returned.size() < 100) {
    auto line = writer.read_line();
    ASSERT_TRUE(line) << "the writer stopped early";
    returned.insert("burst-" + *line);
  }
  writer.kill_now();
  while (auto line = writer.read_line()) returned.insert("burst-" + *line);  // reported before the kill
  EXPECT_EQ(writer.wait(), -1);

  RegKey key;
  ASSERT_EQ(open_key(kKey, Access::Read, key), Status::Ok) << last_hive_error();
  std::set<std::string> names = value_names(key);
  for (const std::string& name : returned) EXPECT_TRUE(names.count(name)) << name;
  // The hive takes writes again after the crash.
  RegKey writable;
  ASSERT_EQ(open_key(kKey, Access::All, writable), Status::Ok);
  EXPECT_EQ(writable.set_dword("after", 1), Status::Ok);
}

// A key that another process deletes and makes again opens as the new key, by its whole path
// or below its parent, inside a transaction or not; a handle to the old one finds it deleted.
TEST_F(ProcessesTest, AKeyAnotherProcessMakesAgainOpensAsTheNewKey) {
  const std::string parent_path = std::string(kKey) + "\\Jobs";
  const std::string path = parent_path + "\\0001";
  RegKey parent;
  ASSERT_EQ(create_key(parent_path, parent), Status::Ok);
  RegKey old;
  ASSERT_EQ(create_key(path, old), Status::Ok);
  for (int generation = 1; generation <= 4; ++generation) {
    const bool in_transaction = generation > 2;
    SCOPED_TRACE(generation);
    // Opened before, as each status write opens it.
    RegKey before;
    ASSERT_EQ(open_key(path, Access::All, before), Status::Ok);
    ASSERT_EQ(parent.open("0001", Access::All, before), Status::Ok);
    Child writer(REGISTRY_TEST_WRITER, {"remake", path, std::to_string(generation)});
    ASSERT_EQ(writer.wait(), 0);

    std::optional<Transaction> transaction;
    if (in_transaction) transaction.emplace(parent);
    for (bool below_parent : {false, true}) {
      RegKey key;
      ASSERT_EQ(below_parent ? parent.open("0001", Access::All, key) : open_key(path, Access::All, key), Status::Ok);
      std::uint32_t number = 0;
      EXPECT_EQ(key.get_dword("generation", number), Status::Ok);
      EXPECT_EQ(number, static_cast<std::uint32_t>(generation));
      EXPECT_EQ(key.set_dword(below_parent ? "below" : "whole", 1), Status::Ok);
    }
    EXPECT_EQ(before.set_dword("late", 1), Status::KeyDeleted);
    if (transaction) {
      EXPECT_EQ(transaction->commit(), Status::Ok);
    }
  }
  std::uint32_t number = 0;
  EXPECT_EQ(old.get_dword("generation", number), Status::KeyDeleted);
}

TEST_F(ProcessesTest, SnapshotShowsOneStateWhileAnotherProcessWrites) {
  RegKey key;
  ASSERT_EQ(create_key(kKey, key), Status::Ok);
  ASSERT_EQ(key.set_dword("before", 1), Status::Ok);
  RegKey big;
  ASSERT_EQ(key.create("big", big), Status::Ok);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(big.set_dword(std::string("v").append(std::to_string(i)), i), Status::Ok);
  {
    Snapshot snapshot(key);
    ASSERT_EQ(snapshot.status(), Status::Ok);
    std::uint32_t n = 0;
    EXPECT_EQ(key.get_dword("before", n), Status::Ok);
    Child writer(REGISTRY_TEST_WRITER, {"values", kKey, "during", "1"});
    EXPECT_EQ(writer.wait(), 0);  // the writer is not held up by the snapshot
    EXPECT_EQ(key.get_dword("during-0", n), Status::NotFound);
    EXPECT_EQ(value_names(key), (std::set<std::string>{"before"}));
    EXPECT_EQ(key.set_dword("mine", 1), Status::AccessDenied);
    Transaction inside(key);
    EXPECT_EQ(inside.status(), Status::AccessDenied);
    // A key with more values than a snapshot keeps at once still reads correctly.
    EXPECT_EQ(big.get_dword("V99", n), Status::Ok);
    EXPECT_EQ(n, 99u);
    EXPECT_EQ(value_names(big).size(), 100u);
  }
  std::uint32_t n = 0;
  EXPECT_EQ(key.get_dword("during-0", n), Status::Ok);
  EXPECT_EQ(key.set_dword("mine", 1), Status::Ok);
}

}  // namespace
}  // namespace platform::registry
