// The loop's order of work, its timers (in virtual and in real time) and how it ends.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/clock/clock.h"
#include "platform/eventloop/event_loop.h"
#include "platform/eventloop/local_message_queue.h"
#include "platform/files/unique_fd.h"

namespace platform::eventloop {
namespace {

// A message number above WM_USER, logged by the handler as "m" and its wParam.
constexpr std::uint32_t kMessage = ipc::WM_USER + 1;

// A loop in virtual time with an in-process message source whose handler logs "m<wParam>".
class VirtualLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    queue = LocalMessageQueue::create(ec);
    ASSERT_TRUE(queue) << ec.message();
    loop = EventLoop::create(clock, ec);
    ASSERT_TRUE(loop) << ec.message();
    // set_message_source returns an error code, so success reads as false.
    ASSERT_FALSE(loop->set_message_source(queue.get()));
    loop->set_message_handler([this](const ipc::Message& m) { log.push_back("m" + std::to_string(m.wparam)); });
  }
  std::function<void()> logs(std::string text) {
    return [this, text] { log.push_back(text); };
  }

  // A manual clock: time moves only through advance_ms, so timers fire exactly when a test says.
  clock::ManualClock clock{1'700'000'000, 1'000};
  std::unique_ptr<LocalMessageQueue> queue;
  std::unique_ptr<EventLoop> loop;
  std::vector<std::string> log;
};

TEST_F(VirtualLoop, PostedMessagesComeBeforeDueTimers) {
  // The 0 ms timer is due at once and was set first, yet both messages run before it.
  loop->set_timer(0, logs("t"));
  queue->post(kMessage, 1);
  queue->post(kMessage, 2);
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"m1", "m2", "t"}));
}

// A message that arrives while descriptors are served holds the due timer back a round.
TEST_F(VirtualLoop, ATimerWaitsWhileAMessageWaits) {
  // The counter starts at 1, so the descriptor is readable in the first round; one 8-byte read
  // resets it to 0, so it fires once.
  files::UniqueFd fd(::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK));
  ASSERT_GE(fd.get(), 0);
  std::error_code ec;
  WatchId watch = loop->add_fd(
      fd.get(), kReadable,
      [&](std::uint32_t) {
        std::uint64_t count = 0;
        ASSERT_EQ(::read(fd.get(), &count, sizeof count), 8);
        log.push_back("fd");
        queue->post(kMessage, 7);
      },
      ec);
  ASSERT_FALSE(ec);
  loop->set_timer(0, logs("t"));

  // The message posted from the fd handler waits, and so does the due timer behind it.
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"fd"}));
  // In the next round the waiting message runs first, then the timer.
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"fd", "m7", "t"}));
  loop->remove_fd(watch);
}

TEST_F(VirtualLoop, TimersFireInDueOrderOnlyOnceTheClockGetsThere) {
  // 30 days is 2,592,000,000 ms, above the 2,147,483,647 that a signed 32-bit value holds.
  constexpr std::int64_t kThirtyDays = 30LL * 24 * 3600 * 1000;  // beyond 32 bits
  loop->set_timer(kThirtyDays, logs("month"));
  loop->set_timer(5000, logs("b"));
  loop->set_timer(2000, logs("a"));
  loop->set_timer(5000, logs("c"));  // same due time: the order they were set

  // 1999 ms is one short of the earliest due time, so nothing fires.
  clock.advance_ms(1999);
  loop->run_once(0);
  EXPECT_TRUE(log.empty());
  // The clock now stands at 5000 ms: a, then b and c in the order they were set.
  clock.advance_ms(3001);
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  // Now at 30 days minus 1 ms, so the long timer is still 1 ms from due.
  clock.advance_ms(kThirtyDays - 5001);
  loop->run_once(0);
  EXPECT_EQ(log.size(), 3u);
  clock.advance_ms(1);
  loop->run_once(0);
  EXPECT_EQ(log.back(), "month");
  loop->run_once(0);
  EXPECT_EQ(log.size(), 4u) << "timers are one-shot";
}

TEST_F(VirtualLoop, AKilledTimerNeverFires) {
  TimerId early = loop->set_timer(10, logs("early"));
  TimerId victim = 0;
  loop->set_timer(20, [&] {
    log.push_back("killer");
    // Killer and victim are both due at 20 ms; the killer was set first, so it runs first and
    // stops the victim within the same round.
    EXPECT_TRUE(loop->kill_timer(victim));  // due in this same round
  });
  victim = loop->set_timer(20, logs("victim"));
  TimerId killed_before = loop->set_timer(20, logs("killed before"));
  EXPECT_TRUE(loop->kill_timer(killed_before));
  // A second kill of the same id finds nothing and returns false.
  EXPECT_FALSE(loop->kill_timer(killed_before));

  clock.advance_ms(100);
  loop->run_once(0);
  // The extra round shows the victim was not merely put off to later.
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "killer"}));
  EXPECT_FALSE(loop->kill_timer(early)) << "it already fired";
}

// A timer set by a firing timer waits for the next round, so timers cannot starve messages.
TEST_F(VirtualLoop, ATimerSetWhileTimersFireWaitsForTheNextRound) {
  loop->set_timer(0, [&] {
    log.push_back("first");
    // Due at 0 ms but set while timers fire, so it runs only in the next round, after the message
    // posted meanwhile.
    loop->set_timer(0, logs("second"));
  });
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  queue->post(kMessage, 1);
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "m1", "second"}));
}

TEST_F(VirtualLoop, QuitEndsTheRoundAndGivesItsExitCode) {
  loop->set_timer(10, [&] {
    log.push_back("quitter");
    loop->quit(3);
  });
  // Due in the same round as the quitter, but quit ends the round before it runs.
  loop->set_timer(10, logs("after quit"));
  clock.advance_ms(10);
  EXPECT_EQ(loop->run(), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"quitter"}));
}

TEST_F(VirtualLoop, APostedQuitMessageEndsTheLoopWithItsWParam) {
  queue->post(kMessage, 1);
  // wParam -1 as an unsigned 64-bit value comes back from run() as -1; message 2, posted after the
  // quit, is never handled.
  queue->post(ipc::WM_QUIT, static_cast<std::uint64_t>(-1));
  queue->post(kMessage, 2);
  EXPECT_EQ(loop->run(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"m1"}));
}

TEST_F(VirtualLoop, DeferredTasksRunAfterTheMessagesOfTheNextRound) {
  // Deferred before anything is posted, yet it runs only after the round's messages.
  loop->defer(logs("deferred"));
  queue->post(kMessage, 1);
  EXPECT_TRUE(log.empty());
  loop->run_once(0);
  EXPECT_EQ(log, (std::vector<std::string>{"m1", "deferred"}));
}

// Real time: run() sleeps until the next timer, and wakes for a message from another thread.
TEST(EventLoop, RunWaitsForTimersAndForMessagesFromOtherThreads) {
  std::error_code ec;
  auto queue = LocalMessageQueue::create(ec);
  auto loop = EventLoop::create(ec);
  ASSERT_TRUE(queue && loop);
  ASSERT_FALSE(loop->set_message_source(queue.get()));
  std::vector<std::uint64_t> seen;
  loop->set_message_handler([&](const ipc::Message& m) {
    seen.push_back(m.wparam);
    // quit comes from inside the handler on the 100th message, so run() returns 0.
    if (seen.size() == 100) loop->quit(0);
  });
  std::thread sender;
  // The sender starts from a timer, so run() is already waiting when the posts begin.
  loop->set_timer(30, [&] {
    sender = std::thread([q = queue.get()] {
      for (std::uint64_t i = 0; i < 100; ++i) q->post(kMessage, i);
    });
  });
  EXPECT_EQ(loop->run(), 0);
  ASSERT_TRUE(sender.joinable());
  sender.join();
  ASSERT_EQ(seen.size(), 100u);
  for (std::uint64_t i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i) << "one sender's order is kept";
}

}  // namespace
}  // namespace platform::eventloop
