// A peer process for the ipc tests: it does one thing that the test asks on its command line
// and reports on its standard output, one line per fact. With "--as-nobody" or "--as-user
// <uid>" first (run by root) it becomes that user for good before anything else.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ipc/instance_lock.h"
#include "platform/ipc/message_queue.h"
#include "platform/ipc/named_event.h"
#include "platform/ipc/registered_message.h"
#include "platform/ipc/window_registry.h"
#include "platform/ipc/wire_format.h"

using namespace platform::ipc;

namespace {

// The uid that "--as-nobody" switches to; IpcTest makes a hive for the same number when run as
// root.
constexpr uid_t kNobody = 65534;

// Base 0, so "0x401" reads as hexadecimal and "1000" as decimal; text that does not parse gives 0.
std::uint64_t number(std::string_view text) { return std::strtoull(std::string(text).c_str(), nullptr, 0); }

// Flushing each line matters because stdout is a pipe and would otherwise be buffered, leaving the
// test's read_line waiting.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// pause() returns after each handled signal; the loop keeps the process, and whatever it holds,
// alive until it is killed.
[[noreturn]] void wait_forever() {
  for (;;) ::pause();
}

// Posts count messages (wParam i, lParam ~i), waiting out a full queue.
int post(pid_t tid, std::uint64_t count, std::uint32_t message, std::optional<uid_t> user) {
  for (std::uint64_t i = 0; i < count; ++i) {
    for (;;) {
      // wParam is i and lParam is ~i; for i = 3, lParam is 0xFFFFFFFFFFFFFFFC, which the receiving
      // test checks.
      auto ec = post_thread_message(tid, message, i, ~i, user);
      if (!ec) break;
      // Only a full queue is retried; yielding lets the receiver drain it.
      if (ec != std::errc::resource_unavailable_try_again) {
        say("error " + ec.message());
        return 1;
      }
      std::this_thread::yield();
    }
  }
  say("done");
  return 0;
}

int post_until_full(pid_t tid) {
  for (int posted = 0; posted < 100000; ++posted) {
    if (auto ec = post_thread_message(tid, WM_USER, posted, 0)) {
      // The tests read the leading count with stoi and expect the word "full" after it.
      say(std::to_string(posted) + " " + (ec == std::errc::resource_unavailable_try_again ? "full" : ec.message()));
      return 0;
    }
  }
  say("never full");
  return 1;
}

// A valid message datagram sent straight to a socket path, past every check of the sender.
int send_raw(std::string_view path, std::uint32_t message) {
  // The datagram is well formed, so only the receiver's own checks can reject it.
  auto datagram = wire::encode_message({message, 1, 2});
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path plus its terminating zero byte must fit in sun_path; the struct was zeroed, which
  // supplies that byte.
  if (path.size() >= sizeof(address.sun_path)) return 1;
  path.copy(address.sun_path, path.size());
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  if (::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0) {
    say(std::string("error ") + std::strerror(errno));
    return 1;
  }
  say("sent");
  return 0;
}

// Prints each message it receives until WM_QUIT: "got <message> <wParam> <lParam> <sender uid>".
int serve(MessageQueue& queue) {
  for (;;) {
    // The process blocks until the queue is readable, then takes every waiting message before
    // polling again.
    pollfd p{queue.fd(), POLLIN, 0};
    ::poll(&p, 1, -1);
    while (auto m = queue.try_receive()) {
      say("got " + std::to_string(m->message) + " " + std::to_string(m->wparam) + " " + std::to_string(m->lparam) +
          " " + std::to_string(m->sender_uid));
      // WM_QUIT's wParam becomes the exit code; one test posts 7 and expects wait() to return 7.
      if (m->message == WM_QUIT) return static_cast<int>(m->wparam);
    }
  }
}

std::optional<MessageQueue> make_queue() {
  std::error_code ec;
  auto queue = MessageQueue::create_for_this_thread(ec);
  if (!queue) say("error " + ec.message());
  return queue;
}

// Registers each (class, title) pair for its queue, then serves.
int windows(const std::vector<std::string_view>& pairs) {
  auto queue = make_queue();
  if (!queue) return 1;
  std::vector<WindowRegistration> registrations;
  // Values are taken two at a time, so a trailing odd value is ignored.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    std::error_code ec;
    auto registration = WindowRegistration::create(*queue, pairs[i], pairs[i + 1], ec);
    if (!registration) {
      say("error " + ec.message());
      return 1;
    }
    // The registrations are kept in this vector until serve returns, so the windows stay
    // registered while the process serves.
    registrations.push_back(std::move(*registration));
  }
  // Printed only after every registration succeeded; the tests parse the thread id that follows
  // "ready ".
  say("ready " + std::to_string(queue->thread_id()));
  return serve(*queue);
}

// Opens the event and applies "set" and "reset" in order.
int event_ops(std::string_view name, const std::vector<std::string_view>& ops) {
  std::error_code ec;
  auto event = NamedEvent::open(name, ec);
  if (!event) {
    say("error " + ec.message());
    return 1;
  }
  for (auto op : ops) {
    // Any op other than "set" resets the event.
    ec = op == "set" ? event->set() : event->reset();
    if (ec) {
      say("error " + ec.message());
      return 1;
    }
  }
  say("ok");
  return 0;
}

int event_create(std::string_view name) {
  std::error_code ec;
  auto event = NamedEvent::create(name, true, false, ec);
  if (!event) {
    say("error " + ec.message());
    return 1;
  }
  say("ready");
  // The event is kept for as long as the process lives.
  wait_forever();
}

int hold_lock(std::string_view name) {
  std::error_code ec;
  auto lock = InstanceLock::try_acquire(name, ec);
  if (!lock) {
    say("error " + ec.message());
    return 1;
  }
  // The lock is held until the test kills the process.
  say("locked");
  wait_forever();
}

bool become(uid_t uid) {
  const passwd* account = ::getpwuid(uid);
  // Groups are dropped and the gid is set while the process is still root, since after setuid it
  // can no longer change them. An unknown uid fails at getpwuid.
  return account && ::setgroups(0, nullptr) == 0 && ::setgid(account->pw_gid) == 0 && ::setuid(uid) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--as-nobody") {
    if (!become(kNobody)) {
      say("error cannot become nobody");
      return 3;
    }
    // The option is consumed so that the command is always args[0].
    args.erase(args.begin());
  } else if (args.size() >= 2 && args[0] == "--as-user") {
    if (!become(static_cast<uid_t>(number(args[1])))) {
      say("error cannot become the user");
      return 3;
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  // Exit code 2 means a missing command or a command with the wrong number of arguments.
  if (args.empty()) return 2;
  const std::string_view command = args[0];
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  // An optional fourth argument is passed as post_thread_message's user, to reach a queue in that
  // user's folder.
  if (command == "post" && (rest.size() == 3 || rest.size() == 4))
    return post(static_cast<pid_t>(number(rest[0])), number(rest[1]), static_cast<std::uint32_t>(number(rest[2])),
                rest.size() == 4 ? std::optional<uid_t>(static_cast<uid_t>(number(rest[3]))) : std::nullopt);
  if (command == "post-until-full" && rest.size() == 1) return post_until_full(static_cast<pid_t>(number(rest[0])));
  if (command == "send-raw" && rest.size() == 2) return send_raw(rest[0], static_cast<std::uint32_t>(number(rest[1])));
  // A "queue" is "windows" with no pairs: a queue with no registrations.
  if (command == "queue") return windows({});
  if (command == "windows") return windows(rest);
  if (command == "register-message" && rest.size() == 1) {
    say(std::to_string(register_message(rest[0])));
    return 0;
  }
  // The first argument is the event name; every later one is an op.
  if (command == "event" && !rest.empty()) return event_ops(rest[0], {rest.begin() + 1, rest.end()});
  if (command == "event-create" && rest.size() == 1) return event_create(rest[0]);
  if (command == "hold-lock" && rest.size() == 1) return hold_lock(rest[0]);
  return 2;
}
