/*
 * Tests NamedEvent across threads and processes: create, open, set, reset and wait, with a Peer
 * helper process acting on the same name. A manual-reset event stays set until reset, while an
 * auto-reset event is used up by one successful wait. Only the creator may wait. An open fails
 * once the creator has destroyed the event or died. Names holding slashes, dots or spaces still
 * produce files only inside the user's runtime folder.
 */
#include "platform/ipc/named_event.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ipc/tests/ipc_test_env.h"

namespace platform::ipc {
namespace {

using testing::IpcTest;
using testing::Peer;
using Result = NamedEvent::WaitResult;

// Creates the event, recording a test failure that carries the error message when creation does
// not succeed.
NamedEvent make_event(std::string_view name, bool manual_reset, bool initially_set = false) {
  std::error_code ec;
  auto event = NamedEvent::create(name, manual_reset, initially_set, ec);
  EXPECT_TRUE(event.has_value()) << ec.message();
  return std::move(*event);
}

// Runs the operations on the event from another process.
void remote(std::string_view name, std::vector<std::string> ops) {
  // The peer's arguments are "event", the name, then the operations in order. The peer prints "ok"
  // and exits 0, and remote returns only after it exits, so callers may check the event's state
  // right after.
  ops.insert(ops.begin(), {"event", std::string(name)});
  Peer peer(ops);
  EXPECT_EQ(peer.read_line(), "ok");
  EXPECT_EQ(peer.wait(), 0);
}

TEST_F(IpcTest, ASetInAnotherProcessWakesTheWaiter) {
  auto event = make_event("Pella_TMan_Event", true);
  // initially_set defaults to false, so a fresh event times out.
  EXPECT_EQ(event.wait(50), Result::TimedOut);
  // The set runs on another thread so this one can already be blocked in the 10 second wait when
  // the peer sets the event.
  std::thread setter([] { remote("Pella_TMan_Event", {"set"}); });
  EXPECT_EQ(event.wait(10000), Result::Signaled);
  setter.join();
  EXPECT_EQ(event.wait(0), Result::Signaled) << "a manual-reset event stays set";
  // reset and set return an error code, so false means success.
  ASSERT_FALSE(event.reset());
  EXPECT_EQ(event.wait(0), Result::TimedOut);
}

TEST_F(IpcTest, EventStatesFollowSetsAndResetsInOrder) {
  struct Case {
    bool manual_reset;
    std::vector<std::string> ops;
    std::vector<Result> waits;  // wait(0) results, one after another
  } cases[] = {
      {false, {"set", "set", "set"}, {Result::Signaled, Result::TimedOut}},  // several sets wake once
      {true, {"set", "set"}, {Result::Signaled, Result::Signaled}},
      {true, {"set", "reset"}, {Result::TimedOut}},
      {false, {"reset", "set"}, {Result::Signaled, Result::TimedOut}},
      {true, {"set", "reset", "set"}, {Result::Signaled}},
  };
  // Each iteration's event is destroyed at the end of its body, so the same name can be created
  // again. For example, {false, reset, set}: the reset leaves an unset auto-reset event unset, the
  // set makes one wait succeed, and the next wait times out.
  for (const auto& c : cases) {
    auto event = make_event("states", c.manual_reset);
    remote("states", c.ops);
    for (std::size_t i = 0; i < c.waits.size(); ++i)
      EXPECT_EQ(event.wait(0), c.waits[i]) << "manual " << c.manual_reset << ", wait " << i;
  }
  // An auto-reset event created set gives exactly one successful wait.
  auto initially = make_event("initially", false, true);
  EXPECT_EQ(initially.wait(0), Result::Signaled);
  EXPECT_EQ(initially.wait(0), Result::TimedOut);
}

TEST_F(IpcTest, ASetFromAnotherThreadOfTheCreatorEndsAWaitWithoutLimit) {
  auto event = make_event("watched", true);
  // A wait of -1 has no time limit. The 20 ms sleep lets the watcher block first, though a
  // manual-reset event stays set even if the set comes earlier.
  std::thread watcher([&] { EXPECT_EQ(event.wait(-1), Result::Signaled); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(event.set());
  watcher.join();
}

TEST_F(IpcTest, OpenFailsWhenNobodyCreatedTheEventOrItsCreatorIsGone) {
  std::error_code ec;
  EXPECT_FALSE(NamedEvent::open("Pella_TMan_Event", ec).has_value());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  {
    auto event = make_event("Pella_TMan_Event", true);
    auto opened = NamedEvent::open("Pella_TMan_Event", ec);
    ASSERT_TRUE(opened.has_value()) << ec.message();
    EXPECT_FALSE(opened->is_creator());
    // An opener may set the event but not wait on it.
    EXPECT_EQ(opened->wait(0), Result::Failed) << "only the creator waits";
  }
  EXPECT_FALSE(NamedEvent::open("Pella_TMan_Event", ec).has_value());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);

  // This peer creates the event and keeps it alive, printing "ready", until it is killed.
  Peer creator({"event-create", "Pella_TMan_Event"});
  ASSERT_EQ(creator.read_line(), "ready");
  EXPECT_FALSE(NamedEvent::create("Pella_TMan_Event", true, false, ec).has_value());
  EXPECT_EQ(ec, std::errc::file_exists);
  auto opened = NamedEvent::open("Pella_TMan_Event", ec);
  ASSERT_TRUE(opened.has_value()) << ec.message();
  // Killed without cleanup, the creator leaves its files behind. A set through an earlier handle
  // then reports no_such_process, and open treats the name as absent.
  creator.kill_now();
  creator.wait();
  EXPECT_EQ(opened->set(), std::errc::no_such_process);
  EXPECT_FALSE(NamedEvent::open("Pella_TMan_Event", ec).has_value());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  // The killed creator's leftovers do not stand in the way of a new one.
  auto fresh = make_event("Pella_TMan_Event", true);
  EXPECT_TRUE(NamedEvent::open("Pella_TMan_Event", ec).has_value()) << ec.message();
}

TEST_F(IpcTest, EventNamesStayInsideTheRuntimeFolder) {
  const auto folder = testing::runtime_folder_of(::geteuid());
  for (const char* name : {"../escape", "a/b", "..", "with space"}) {
    auto event = make_event(name, true);
    // Any entry under "run" other than the user's folder and its direct children must be a
    // directory, so no event file escapes the folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "run"))
      if (entry.path().parent_path() != folder && entry.path() != folder) {
        EXPECT_TRUE(std::filesystem::is_directory(entry.path())) << name << ": " << entry.path();
      }
    std::error_code ec;
    EXPECT_TRUE(NamedEvent::open(name, ec).has_value()) << name;
  }
  std::error_code ec;
  // An empty name is refused.
  EXPECT_FALSE(NamedEvent::create("", true, false, ec).has_value());
  EXPECT_EQ(ec, std::errc::invalid_argument);
}

}  // namespace
}  // namespace platform::ipc
