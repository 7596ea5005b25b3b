/*
 * Implements a named event shared by processes of one user. The creator takes an exclusive lock
 * file, binds a datagram endpoint in the runtime folder, and puts that endpoint and an eventfd
 * into one epoll set. An opener only connects a datagram socket to the endpoint and sends each set
 * or reset there as an encoded op. Under its mutex, the creator applies the queued ops before each
 * local change or wait, so the flag follows the order the ops were sent. A local set raises the
 * eventfd and a remote op makes the endpoint readable; either wakes a poll on the epoll set.
 */
#include "platform/ipc/named_event.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/ipc/datagram_socket.h"
#include "platform/ipc/object_name.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/wire_format.h"

namespace platform::ipc {
namespace {

// Read errno right after the failing call, before any other call can change it.
std::error_code last_error() { return {errno, std::system_category()}; }

// Maps send failures to the documented errors. An endpoint that is gone, refuses or is not
// connected means the creator has ended. EAGAIN means the creator's receive queue is still full of
// earlier ops.
std::error_code map_send_error(int error) {
  if (error == ECONNREFUSED || error == ENOENT || error == ENOTCONN)
    return std::make_error_code(std::errc::no_such_process);
  if (error == EAGAIN) return std::make_error_code(std::errc::resource_unavailable_try_again);
  return {error, std::system_category()};
}

}  // namespace

struct NamedEvent::State {
  State(RuntimeFolder f, std::string n) : folder(std::move(f)), name(std::move(n)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Removes the endpoint only when three things hold: this state took the creator lock, it runs in
  // the process that created it (a forked child's copy leaves it alone), and the file under the
  // name is still the one bound, compared by inode and device. A newer creator's endpoint under
  // the same name therefore survives.
  ~State() {
    struct stat now {};
    if (creator && ::getpid() == owner_pid && ::fstatat(folder.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == inode && now.st_dev == device)
      ::unlinkat(folder.fd(), name.c_str(), 0);
    // The descriptors close after this, when the members go: the lock last, once the endpoint
    // is gone.
  }

  // Applies the changes that other processes sent, in their order. Caller holds the mutex.
  void take_up_changes() {
    // Sized for one encoded event op; receive_datagram reports how many bytes each datagram
    // filled.
    std::array<std::byte, wire::kEventOpSize> buffer;
    for (;;) {
      ReceivedDatagram datagram;
      // Loops until Empty and skips Dropped datagrams. A datagram that does not decode leaves the
      // flag as it was, and each decoded op overrides the one before: Set, Reset, Set leaves it
      // signaled.
      ReceiveStatus status = receive_datagram(socket_fd.get(), buffer, datagram);
      if (status == ReceiveStatus::Empty) return;
      if (status == ReceiveStatus::Dropped) continue;
      if (auto op = wire::decode_event_op(std::span(buffer).first(datagram.size))) signaled = *op == wire::EventOp::Set;
    }
  }

  // Reads the counter back to zero so the eventfd stops being readable; on a zero counter the
  // non-blocking read fails and nothing changes.
  void clear_wake() {
    std::uint64_t count;
    (void)!::read(wake_fd.get(), &count, sizeof(count));
  }

  // Adds 1 to the counter, making the eventfd and so poll_fd readable; several raises before one
  // clear still need only one read.
  void raise_wake() {
    std::uint64_t one = 1;
    (void)!::write(wake_fd.get(), &one, sizeof(one));
  }

  RuntimeFolder folder;
  std::string name;  // the endpoint's file name
  // Set only after the lock is held, so a state whose lock failed never removes an endpoint in its
  // destructor.
  bool creator = false;
  // Recorded when the state is made; the destructor compares it so that a forked child does not
  // remove its parent's endpoint.
  pid_t owner_pid = ::getpid();
  bool manual_reset = false;
  // Holds the exclusive flock for the creator's life; declared before the other descriptors, so it
  // is destroyed after them.
  files::UniqueFd lock_fd;
  files::UniqueFd socket_fd;  // creator: bound; opener: connected to the creator
  // Raised by a local set so that a thread blocked in poll wakes.
  files::UniqueFd wake_fd;
  // Epoll set over socket_fd and wake_fd, readable when either is; this is what fd() hands out.
  files::UniqueFd poll_fd;
  // Identity of the endpoint file as bound, checked before it is removed.
  ino_t inode = 0;
  dev_t device = 0;
  std::mutex mutex;
  // Guarded by mutex and kept current only in the creator, by take_up_changes.
  bool signaled = false;
};

namespace {

// Opens or creates the lock file beside the endpoint with mode 0600 and takes a non-blocking
// exclusive flock, retried on EINTR. A lock held by a living creator gives file_exists. A flock
// lapses when its holder's descriptor closes, so a dead creator's lock file is simply reused.
std::error_code take_creator_lock(NamedEvent::State& state) {
  const std::string lock_name = state.name + ".lock";
  state.lock_fd.reset(::openat(state.folder.fd(), lock_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!state.lock_fd) return last_error();
  int result;
  do {
    result = ::flock(state.lock_fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return {};
  return errno == EWOULDBLOCK ? std::make_error_code(std::errc::file_exists) : last_error();
}

// Binds the endpoint and records its inode and device for the destructor's check.
std::error_code bind_endpoint(NamedEvent::State& state) {
  // Holding the lock, any endpoint file left here belongs to a creator that has ended.
  ::unlinkat(state.folder.fd(), state.name.c_str(), 0);
  std::error_code ec;
  state.socket_fd = bind_datagram_endpoint(state.folder, state.name, ec);
  if (ec) return ec;
  struct stat info {};
  if (::fstatat(state.folder.fd(), state.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
  state.inode = info.st_ino;
  state.device = info.st_dev;
  return {};
}

// Makes a non-blocking eventfd and an epoll set watching it and the endpoint for input. On a
// failure part way, the descriptors already made stay in the state and close when it is destroyed.
std::error_code open_wake_descriptors(NamedEvent::State& state) {
  state.wake_fd.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!state.wake_fd) return last_error();
  state.poll_fd.reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!state.poll_fd) return last_error();
  for (int fd : {state.socket_fd.get(), state.wake_fd.get()}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(state.poll_fd.get(), EPOLL_CTL_ADD, fd, &event) != 0) return last_error();
  }
  return {};
}

// Connects an opener's socket to the creator's endpoint. A missing file, a refused connection
// (nothing bound) and a file that is not a datagram socket all mean there is no living creator.
std::error_code connect_to_creator(NamedEvent::State& state) {
  sockaddr_un address{};
  socklen_t length = 0;
  // Fails only when neither the full path nor the /proc/self/fd form fits in sun_path.
  if (!state.folder.socket_address(state.name, address, length))
    return std::make_error_code(std::errc::filename_too_long);
  state.socket_fd.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!state.socket_fd) return last_error();
  if (::connect(state.socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) return {};
  if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTSOCK || errno == EPROTOTYPE)
    return std::make_error_code(std::errc::no_such_file_or_directory);
  return last_error();
}

}  // namespace

// The lock comes before the endpoint is touched, so the unlink in bind_endpoint can only remove a
// dead creator's leftover.
std::optional<NamedEvent> NamedEvent::create(std::string_view name, bool manual_reset, bool initially_set,
                                             std::error_code& ec) {
  ec.clear();
  // An empty or too long name gives invalid_argument.
  auto file_name = object_file_name("event", name);
  if (!file_name) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  // The caller's own folder, made when missing.
  auto folder = RuntimeFolder::open(::geteuid(), true, ec);
  if (!folder) return std::nullopt;
  auto state = std::make_unique<State>(std::move(*folder), *file_name);
  state->manual_reset = manual_reset;
  state->signaled = initially_set;
  if ((ec = take_creator_lock(*state))) return std::nullopt;
  state->creator = true;
  if ((ec = bind_endpoint(*state)) || (ec = open_wake_descriptors(*state))) return std::nullopt;
  // Without this raise, a poll on fd() would not report an initially set event until some other
  // change arrived.
  if (initially_set) state->raise_wake();
  return NamedEvent(std::move(state));
}

std::optional<NamedEvent> NamedEvent::open(std::string_view name, std::error_code& ec, std::optional<uid_t> user) {
  ec.clear();
  auto file_name = object_file_name("event", name);
  if (!file_name) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  // Only looks the folder up, never creates it; it is `user`'s when given.
  auto folder = RuntimeFolder::open(user.value_or(::geteuid()), false, ec);
  if (!folder) return std::nullopt;
  auto state = std::make_unique<State>(std::move(*folder), *file_name);
  if ((ec = connect_to_creator(*state))) return std::nullopt;
  return NamedEvent(std::move(state));
}

NamedEvent::NamedEvent(std::unique_ptr<State> state) : state_(std::move(state)) {}
NamedEvent::NamedEvent(NamedEvent&&) noexcept = default;
NamedEvent& NamedEvent::operator=(NamedEvent&&) noexcept = default;
NamedEvent::~NamedEvent() = default;

bool NamedEvent::is_creator() const { return state_ && state_->creator; }

// Openers have no poll set, hence -1.
int NamedEvent::fd() const { return is_creator() ? state_->poll_fd.get() : -1; }

// The creator changes the state in place, after the changes sent before; an opener sends the
// change to the creator.
std::error_code NamedEvent::change(bool set) {
  // A moved-from event has no state.
  if (!state_) return std::make_error_code(std::errc::bad_file_descriptor);
  if (state_->creator) {
    std::lock_guard lock(state_->mutex);
    // Queued remote ops are applied first, so this local change comes after them and an older op
    // cannot override it.
    state_->take_up_changes();
    state_->signaled = set;
    // A reset leaves the eventfd raised; wait() clears it before looking, so a stale wake costs
    // one extra pass.
    if (set) state_->raise_wake();
    return {};
  }
  auto datagram = wire::encode_event_op(set ? wire::EventOp::Set : wire::EventOp::Reset);
  // Never blocks or raises SIGPIPE: a full creator queue gives EAGAIN and a vanished creator gives
  // an error code.
  if (::send(state_->socket_fd.get(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0)
    return map_send_error(errno);
  return {};
}

std::error_code NamedEvent::set() { return change(true); }

std::error_code NamedEvent::reset() { return change(false); }

NamedEvent::WaitResult NamedEvent::wait(std::int64_t timeout_ms) {
  if (!is_creator()) return WaitResult::Failed;
  using Clock = std::chrono::steady_clock;
  // A negative timeout means no limit, and its deadline is never read.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    {
      std::lock_guard lock(state_->mutex);
      // Clear the wake before looking, so a set that comes after the look wakes the poll.
      state_->clear_wake();
      state_->take_up_changes();
      if (state_->signaled) {
        // Auto-reset: the wait that sees the event consumes it, so each set returns Signaled to
        // one waiting thread.
        if (!state_->manual_reset) state_->signaled = false;
        return WaitResult::Signaled;
      }
    }
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return WaitResult::TimedOut;
      // Round up so that the poll does not end a moment before the deadline.
      wait_ms = static_cast<int>(std::min<std::int64_t>(left + 1, 1 << 30));
    }
    pollfd p{state_->poll_fd.get(), POLLIN, 0};
    // Both EINTR and a poll timeout loop back, and the next pass checks the state and then the
    // deadline.
    if (::poll(&p, 1, wait_ms) < 0 && errno != EINTR) return WaitResult::Failed;
  }
}

}  // namespace platform::ipc
