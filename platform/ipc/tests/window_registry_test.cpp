/*
 * Tests the window registry through peer programs that register windows given as class and title
 * pairs. Each peer prints "ready <thread id>" and then one "got <message> <wparam> <lparam>
 * <sender uid>" line per message it receives. Covered here: search by class and title, removal of
 * dead entries, following the user to a moved runtime folder, broadcasts that reach each process
 * once, and rejection of bad texts.
 */
#include "platform/ipc/window_registry.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ipc/tests/ipc_test_env.h"

namespace platform::ipc {
namespace {

using testing::IpcTest;
using testing::Peer;

// Returns -1 when the line is missing or malformed. substr(6) skips "ready ".
pid_t ready_tid(Peer& peer) {
  auto line = peer.read_line();
  if (!line || !line->starts_with("ready ")) return -1;
  return static_cast<pid_t>(std::stol(line->substr(6)));
}

MessageQueue make_queue() {
  std::error_code ec;
  auto queue = MessageQueue::create_for_this_thread(ec);
  EXPECT_TRUE(queue.has_value()) << ec.message();
  return std::move(*queue);
}

// Counts the registration files, whose names start with "win-", in the user's runtime folder.
int registration_files() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testing::runtime_folder_of(::geteuid())))
    if (entry.path().filename().string().starts_with("win-")) ++count;
  return count;
}

TEST_F(IpcTest, FindWindowByClassAndTitleOfAnotherProgramAndPostToIt) {
  Peer program({"windows", "TApplication", "Pellanor", "TfrmQSAStatus", "Pellanor Status"});
  const pid_t tid = ready_tid(program);
  ASSERT_GT(tid, 0);
  // Matching ignores letter case, an empty field matches any value, both fields must come from the
  // same registration, and a prefix is not enough.
  struct Case {
    const char* class_name;
    const char* title;
    bool found;
  } cases[] = {
      {"TApplication", "Pellanor", true},
      {"tapplication", "PELLANOR", true},
      {"TfrmQSAStatus", "Pellanor Status", true},
      {"TfrmQSAStatus", "", true},
      {"", "Pellanor Status", true},
      {"TApplication", "Pellanor Status", false},
      {"TfrmQSAStatus", "Pellanor", false},
      {"TfrmQSAStatu", "", false},
      {"Nothing", "", false},
  };
  for (const auto& c : cases) {
    auto found = find_window(c.class_name, c.title);
    EXPECT_EQ(found.has_value(), c.found) << c.class_name << " / " << c.title;
    if (found) {
      EXPECT_EQ(*found, tid);
    }
  }
  // 0x41B is 1051 in decimal, the value the peer prints.
  ASSERT_FALSE(post_thread_message(*find_window("TfrmQSAStatus", "Pellanor Status"), 0x41B, 1, 0));
  EXPECT_EQ(program.read_line(), "got 1051 1 0 " + std::to_string(::geteuid()));
}

TEST_F(IpcTest, WindowsOfAKilledOrEndedProgramAreNotFoundAndTheirEntriesGo) {
  {
    Peer killed({"windows", "TApplication", "Pellanor"});
    ASSERT_GT(ready_tid(killed), 0);
    killed.kill_now();
    killed.wait();
  }
  // The killed peer leaves its file behind. The search then finds its queue dead and removes the
  // file.
  EXPECT_EQ(registration_files(), 1);
  EXPECT_FALSE(find_window("TApplication", "Pellanor").has_value());
  EXPECT_EQ(registration_files(), 0);

  auto queue = make_queue();
  {
    std::error_code ec;
    auto registration = WindowRegistration::create(queue, "TApplication", "Pellanor", ec);
    ASSERT_TRUE(registration.has_value()) << ec.message();
    // The registration is scoped, so its destructor removes the file and the search afterwards
    // finds nothing.
    EXPECT_EQ(find_window("TApplication", "Pellanor"), queue.thread_id());
  }
  EXPECT_FALSE(find_window("TApplication", "Pellanor").has_value());
  EXPECT_EQ(registration_files(), 0);
}

// A program remembers where its user's runtime folder lies between broadcasts. When another
// program of the user finds that folder made by somebody else and moves the user to a new one,
// the next broadcast reaches the windows there.
TEST_F(IpcTest, ABroadcastFollowsTheUserToTheFolderAnotherProgramMovedTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another owner";
  const std::string user = " " + std::to_string(::geteuid());
  const auto first_folder = testing::runtime_folder_of(::geteuid());
  {
    Peer first({"windows", "Before", "Move"});
    const pid_t tid = ready_tid(first);
    ASSERT_GT(tid, 0);
    EXPECT_EQ(broadcast_message(0xC100, 1, 0), 1u);
    ASSERT_FALSE(post_thread_message(tid, WM_QUIT, 0, 0));
    EXPECT_EQ(first.read_line(), "got 49408 1 0" + user);
    EXPECT_EQ(first.wait(), 0);
  }
  // Giving the folder to another owner makes the next program move the user to a new folder. This
  // process's broadcast must then find the peer in the new folder.
  ASSERT_EQ(::chown(first_folder.c_str(), 65534, 65534), 0);
  Peer second({"windows", "After", "Move"});
  const pid_t tid = ready_tid(second);
  ASSERT_GT(tid, 0);
  ASSERT_NE(testing::runtime_folder_of(::geteuid()), first_folder);
  EXPECT_EQ(broadcast_message(0xC100, 2, 0), 1u);
  ASSERT_FALSE(post_thread_message(tid, WM_QUIT, 0, 0));
  EXPECT_EQ(second.read_line(), "got 49408 2 0" + user);
  EXPECT_EQ(second.wait(), 0);
}

TEST_F(IpcTest, BroadcastReachesEachProgramOnceWhateverItsNumberOfWindows) {
  Peer two_windows({"windows", "TApplication", "Pellanor", "TfrmQSAStatus", "Pellanor Status"});
  Peer one_window({"windows", "Other", "Window"});
  Peer no_window({"queue"});
  const pid_t tids[] = {ready_tid(two_windows), ready_tid(one_window), ready_tid(no_window)};
  for (pid_t tid : tids) ASSERT_GT(tid, 0);
  auto own = make_queue();
  std::error_code ec;
  auto own_window = WindowRegistration::create(own, "Own", "", ec);
  ASSERT_TRUE(own_window.has_value()) << ec.message();

  // Three processes are reached: both windowed peers plus this process. The two-window peer counts
  // once, and no_window has no registration, so it gets nothing.
  EXPECT_EQ(broadcast_message(0xC100, 2, 77), 3u);
  // Several messages at once reach the same programs, each message once, in their order.
  const PostedMessage several[] = {{0xC101, 0, 5}, {0xC100, 88, 6}, {0xC101, 0, 7}};
  // The count is of distinct processes reached by any of the three messages, not of posts.
  EXPECT_EQ(broadcast_messages(several), 3u);
  for (pid_t tid : tids) ASSERT_FALSE(post_thread_message(tid, WM_QUIT, 0, 0));
  const std::string user = " " + std::to_string(::geteuid());
  const std::vector<std::string> broadcasts = {"got 49408 2 77" + user, "got 49409 0 5" + user, "got 49408 88 6" + user,
                                               "got 49409 0 7" + user};
  // 18 is the value the peer prints for WM_QUIT.
  const std::string quit = "got 18 0 0" + user;
  for (Peer* program : {&two_windows, &one_window}) {
    for (const std::string& line : broadcasts) EXPECT_EQ(program->read_line(), line);
    EXPECT_EQ(program->read_line(), quit);
  }
  EXPECT_EQ(no_window.read_line(), quit);
  // This process's own queue receives all four broadcasts, in order.
  for (std::uint32_t expected : {0xC100u, 0xC101u, 0xC100u, 0xC101u}) {
    auto m = own.try_receive();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->message, expected);
  }
  EXPECT_FALSE(own.try_receive().has_value());
}

TEST_F(IpcTest, RegistrationRefusesBadTexts) {
  auto queue = make_queue();
  // Empty, containing a NUL, and longer than the 4096-byte limit.
  for (std::string bad_class : {std::string(), std::string("a\0b", 3), std::string(5000, 'c')}) {
    std::error_code ec;
    EXPECT_FALSE(WindowRegistration::create(queue, bad_class, "title", ec).has_value());
    EXPECT_EQ(ec, std::errc::invalid_argument);
  }
}

}  // namespace
}  // namespace platform::ipc
