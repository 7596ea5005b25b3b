/*
 * Checks named instance locks through peer processes and in-process calls. A holder refuses other
 * holders of the same name, leaves other names free, and gives the lock up when it is killed or
 * releases it. holder() names the process holding the lock and returns nothing when the file is
 * missing or no one holds it. The tests also check how object_file_name turns an event name into a
 * file name.
 */
#include "platform/ipc/instance_lock.h"

#include <gtest/gtest.h>

#include "platform/ipc/object_name.h"
#include "platform/ipc/tests/ipc_test_env.h"

namespace platform::ipc {
namespace {

using testing::IpcTest;
using testing::Peer;

TEST_F(IpcTest, ALockIsFreedWhenItsHolderIsKilled) {
  // The peer prints "locked" only once it holds the lock, so reading that line is what makes the
  // refusal below certain.
  Peer holder({"hold-lock", "Pellanor LPD Socket App"});
  ASSERT_EQ(holder.read_line(), "locked");
  std::error_code ec;
  EXPECT_FALSE(InstanceLock::try_acquire("Pellanor LPD Socket App", ec).has_value());
  EXPECT_EQ(ec, std::errc::device_or_resource_busy);
  EXPECT_TRUE(InstanceLock::try_acquire("Another name", ec).has_value()) << ec.message();
  // SIGKILL gives the holder no chance to release anything, so the later success shows that the
  // lock ends with its process; wait() reaps the peer before the retry.
  holder.kill_now();
  holder.wait();
  EXPECT_TRUE(InstanceLock::try_acquire("Pellanor LPD Socket App", ec).has_value()) << ec.message();
}

TEST_F(IpcTest, TheHolderOfALockIsTheProcessThatHoldsIt) {
  EXPECT_FALSE(InstanceLock::holder("Pella TMan", ::geteuid()).has_value());  // no file yet
  Peer holder({"hold-lock", "Pella TMan"});
  ASSERT_EQ(holder.read_line(), "locked");
  EXPECT_EQ(InstanceLock::holder("Pella TMan", ::geteuid()), holder.pid());
  EXPECT_FALSE(InstanceLock::holder("Pella TMan 2", ::geteuid()).has_value());
  holder.kill_now();
  holder.wait();
  EXPECT_FALSE(InstanceLock::holder("Pella TMan", ::geteuid()).has_value());  // the file stays, unlocked
  std::error_code ec;
  auto own = InstanceLock::try_acquire("Pella TMan", ec);
  ASSERT_TRUE(own.has_value()) << ec.message();
  EXPECT_EQ(InstanceLock::holder("Pella TMan", ::geteuid()), ::getpid());
  own.reset();
  EXPECT_FALSE(InstanceLock::holder("Pella TMan", ::geteuid()).has_value());
}

TEST_F(IpcTest, ALockHeldInThisProcessRefusesASecondHolderUntilReleased) {
  std::error_code ec;
  auto first = InstanceLock::try_acquire("single", ec);
  ASSERT_TRUE(first.has_value()) << ec.message();
  // A second acquire in the same process fails too, so the lock is not reentrant within one
  // process.
  EXPECT_FALSE(InstanceLock::try_acquire("single", ec).has_value());
  first.reset();
  EXPECT_TRUE(InstanceLock::try_acquire("single", ec).has_value()) << ec.message();
}

TEST(ObjectName, EncodesEverythingThatCouldLeaveTheFolderOrCollide) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Pella_TMan_Event", "event-Pella_TMan_Event"},
      {"Pellanor LPD Socket App", "event-Pellanor%20LPD%20Socket%20App"},
      {"../x", "event-%2E%2E%2Fx"},
      {"a%20", "event-a%2520"},
  };
  // Spaces become %20, the dots and slash of "../x" are escaped so it cannot leave the folder, and
  // a literal '%' becomes %25, so "a%20" cannot collide with "a ".
  for (const auto& c : cases) EXPECT_EQ(object_file_name("event", c.name), c.file);
  EXPECT_FALSE(object_file_name("event", "").has_value());
  // 100 slashes would encode to 300 characters after the prefix; like an empty name, that gives no
  // file name.
  EXPECT_FALSE(object_file_name("event", std::string(100, '/')).has_value());
}

}  // namespace
}  // namespace platform::ipc
