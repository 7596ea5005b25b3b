/*
 * Unit tests for small parts of the task manager, each with fixed inputs: attribute-list parsing,
 * the two backoff tables, the wake-up coalescing window, which messages the gate takes from which
 * process, and the socket-error message table. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/status_messages.h"
#include "jobwarden/connection/socket_error_messages.h"
#include "jobwarden/scheduling/attribute_list.h"
#include "jobwarden/scheduling/backoff.h"
#include "platform/eventloop/winsock_errors.h"

namespace jobwarden {
namespace {

TEST(AttributeList, ParsesItemsSeparatorsAndBareNames) {
  CAttributeList list;
  // The empty item between ";;" adds no pair, so two pairs remain, and a bare name with no "="
  // gets an empty value.
  list.Parse("LPDAN_queue_name=lp;;AN_print_banner");
  ASSERT_EQ(list.pairs().size(), 2u);
  EXPECT_EQ(list.Find("LPDAN_queue_name")->value, "lp");
  EXPECT_EQ(list.Find("AN_print_banner")->value, "");
  EXPECT_EQ(list.Find("lpdan_queue_name"), nullptr);  // names are case-sensitive
}

}  // namespace
}  // namespace jobwarden

#include <optional>
#include <vector>

#include "jobwarden/app/message_gate.h"
#include "jobwarden/app/wakeup_coalescer.h"
#include "jobwarden/session_contract/thread_messages.h"

namespace jobwarden {
namespace {

TEST(Backoff, BindingRetries) {
  // n retries before the step -> delay of the next try.
  std::vector<std::optional<std::int64_t>> expected(25);
  // Index 0 stays nullopt, so zero retries gives no delay; 1 to 9 retries give 2, 10 to 19 give
  // 10, and 20 to 24 give 120.
  for (int n = 1; n <= 9; ++n) expected[n] = 2;
  for (int n = 10; n <= 19; ++n) expected[n] = 10;
  for (int n = 20; n <= 24; ++n) expected[n] = 120;
  for (int n = 0; n < 25; ++n) EXPECT_EQ(binding_retry_delay(n), expected[n]) << n;
  // A negative retry count gives no delay at all.
  EXPECT_EQ(binding_retry_delay(-1), std::nullopt);
}

TEST(Backoff, HostFailures) {
  struct Case {
    int from, to;
    std::optional<std::int64_t> suspend;
    bool give_up;
  };
  // Counts of zero or below neither suspend nor give up, each band of ten from 1 to 30 suspends
  // for a growing time, and 31 to 40 give up without a suspension.
  for (Case c : {Case{-3, 0, std::nullopt, false}, Case{1, 10, 2, false}, Case{11, 20, 10, false},
                 Case{21, 30, 120, false}, Case{31, 40, std::nullopt, true}}) {
    for (int n = c.from; n <= c.to; ++n) {
      const HostBackoffStep step = host_backoff(n);
      EXPECT_EQ(step.suspend_for, c.suspend) << n;
      EXPECT_EQ(step.give_up, c.give_up) << n;
    }
  }
}

TEST(WakeupCoalescer, WakesInsideTheWindowArePostedOnceWhenItEnds) {
  WakeupCoalescer window(100);
  // Wakes at 100 and 101 are both held, with a single post due at 102; a timeout at 101 is early,
  // the one at 102 posts once and clears the pending post.
  EXPECT_FALSE(window.on_wake(100));  // too soon after the start
  EXPECT_FALSE(window.on_wake(101));
  EXPECT_EQ(window.pending_due(), 102);
  EXPECT_FALSE(window.on_timeout(101));
  EXPECT_TRUE(window.on_timeout(102));  // one post for both
  EXPECT_EQ(window.pending_due(), std::nullopt);
  EXPECT_FALSE(window.on_timeout(110));
  // Once the window has passed, the wake at 110 posts at once, the one at 111 is held, and the one
  // at 112 posts and carries the held wake with it, so nothing is left pending.
  EXPECT_TRUE(window.on_wake(110));  // outside the window: at once
  EXPECT_FALSE(window.on_wake(111));
  EXPECT_TRUE(window.on_wake(112));  // the waiting wake goes with this post
  EXPECT_EQ(window.pending_due(), std::nullopt);
}

TEST(MessageGate, SessionEndsComeOnlyFromThisProcess) {
  platform::ipc::Message message;
  for (std::uint32_t id :
       {TM_HOST_COMPLETED, TM_SPOOLER_COMPLETED, TM_STORE_REFUSED, TM_DELIVERY_STORED, TM_JOB_NUMBER_TAKEN}) {
    // Each session-end message is taken when its sender_pid equals the gate's own pid (500) and
    // refused from 501.
    message.message = id;
    message.sender_pid = 500;
    EXPECT_TRUE(accept_message(message, 500));
    message.sender_pid = 501;
    EXPECT_FALSE(accept_message(message, 500));
  }
  // sender_pid is still 501 from the loop, so TM_SLP_SELECTION is taken even from another process.
  message.message = TM_SLP_SELECTION;
  EXPECT_TRUE(accept_message(message, 500));
}

// A socket error is reported with the message that names that very error.
TEST(SocketErrorMessages, EachErrorHasItsOwnText) {
  namespace ev = platform::eventloop;
  const std::pair<int, std::string> cases[] = {
      {ev::WSAEINTR, "WSAEINTR"},
      {ev::WSAEACCES, "WSAEACCES"},
      {ev::WSAEFAULT, "WSAEFAULT"},
      {ev::WSAEINVAL, "WSAEINVAL"},
      {ev::WSAEMFILE, "WSAEMFILE"},
      {ev::WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
      {ev::WSAEINPROGRESS, "WSAEINPROGRESS"},
      {ev::WSAEALREADY, "WSAEALREADY"},
      {ev::WSAENOTSOCK, "WSAENOTSOCK"},
      {ev::WSAEDESTADDRREQ, "WSAEDESTADDRREQ"},
      {ev::WSAEMSGSIZE, "WSAEMSGSIZE"},
      {ev::WSAEPROTOTYPE, "WSAEPROTOTYPE"},
      {ev::WSAENOPROTOOPT, "WSAENOPROTOOPT"},
      {ev::WSAEPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
      {ev::WSAESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT"},
      {ev::WSAEOPNOTSUPP, "WSAEOPNOTSUPP"},
      {ev::WSAEPFNOSUPPORT, "WSAEPFNOSUPPORT"},
      {ev::WSAEAFNOSUPPORT, "WSAEAFNOSUPPORT"},
      {ev::WSAEADDRINUSE, "WSAEADDRINUSE"},
      {ev::WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
      {ev::WSAENETDOWN, "WSAENETDOWN"},
      {ev::WSAENETUNREACH, "WSAENETUNREACH"},
      {ev::WSAENETRESET, "WSAENETRESET"},
      {ev::WSAECONNABORTED, "WSAECONNABORTED"},
      {ev::WSAECONNRESET, "WSAECONNRESET"},
      {ev::WSAENOBUFS, "WSAENOBUFS"},
      {ev::WSAEISCONN, "WSAEISCONN"},
      {ev::WSAENOTCONN, "WSAENOTCONN"},
      {ev::WSAESHUTDOWN, "WSAESHUTDOWN"},
      {ev::WSAETIMEDOUT, "WSAETIMEDOUT"},
      {ev::WSAECONNREFUSED, "WSAECONNREFUSED"},
      {ev::WSAEHOSTDOWN, "WSAEHOSTDOWN"},
      {ev::WSAEHOSTUNREACH, "WSAEHOSTUNREACH"},
      {ev::WSAEPROCLIM, "WSAEPROCLIM"},
      {ev::WSASYSNOTREADY, "WSASYSNOTREADY"},
      {ev::WSAVERNOTSUPPORTED, "WSAVERNOTSUPPORTED"},
      {ev::WSANOTINITIALISED, "WSANOTINITIALISED"},
      {ev::WSAEDISCON, "WSAEDISCON"},
      {ev::WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND"},
      {ev::WSATRY_AGAIN, "WSATRY_AGAIN"},
      {ev::WSANO_RECOVERY, "WSANO_RECOVERY"},
      {ev::WSANO_DATA, "WSANO_DATA"},
  };
  for (const auto& [code, name] : cases) {
    const std::string text(pellanor::common::status_message_text(SocketErrorMessage(code)));
    // Only the prefix is compared: the text must begin with the error's own name followed by a
    // colon; the code is streamed so that a failure names it.
    EXPECT_EQ(text.substr(0, name.size() + 1), name + ":") << code;
  }
  // Codes the table has no text for report nothing of their own.
  for (int code : {0, ev::WSAEBADF, ev::WSAELOOP, ev::WSAENAMETOOLONG}) EXPECT_EQ(SocketErrorMessage(code), 0) << code;
}

}  // namespace
}  // namespace jobwarden
