#include "platform/ipc/message_queue.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/ipc/datagram_socket.h"
#include "platform/ipc/posted_list.h"
#include "platform/ipc/queue_receiver.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/wire_format.h"

namespace platform::ipc {
namespace {

// How long a post to another process waits, at most, while the kernel's short backlog of the
// target endpoint is full: the target's receiver thread empties it within microseconds unless
// the target's list is full, so only a post to a full queue waits this long before failing.
constexpr std::chrono::milliseconds kWaitForReceiver{100};

}  // namespace

std::string queue_endpoint_name(pid_t thread_id) { return "q-" + std::to_string(thread_id); }

// One queue: the datagram endpoint for other processes, the list of waiting messages (where
// sibling threads post directly), and the thread that moves datagrams from the endpoint to it.
struct MessageQueue::State {
  State(RuntimeFolder f, pid_t t) : folder(std::move(f)), tid(t) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The receiver stops and the descriptors close after this, when the members go.
  ~State() {
    // A forked child inherits the object but not the endpoint: only the owner removes it, and
    // only while the file is still the one it bound.
    struct stat now {};
    if (owned_here() && ::fstatat(folder.fd(), queue_endpoint_name(tid).c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == inode && now.st_dev == device)
      ::unlinkat(folder.fd(), queue_endpoint_name(tid).c_str(), 0);
  }

  bool owned_here() const { return ::getpid() == owner_pid; }

  RuntimeFolder folder;
  pid_t tid;
  pid_t owner_pid = ::getpid();
  files::UniqueFd socket_fd;
  ino_t inode = 0;
  dev_t device = 0;
  PostedList list;
  std::unique_ptr<QueueReceiver> receiver;  // last: it uses the socket and the list
};

namespace {

class LocalQueues;
LocalQueues& local_queues();

// The queues of this process by thread id, so that posts between its threads stay inside it.
// This is the process's part of the system's table of thread queues. A child made by fork()
// owns none of them, so the child's copy is emptied at the fork.
class LocalQueues {
 public:
  LocalQueues() {
    ::pthread_atfork([] { local_queues().mutex_.lock(); }, [] { local_queues().mutex_.unlock(); },
                     [] {
                       local_queues().mutex_.unlock();
                       local_queues().queues_.clear();
                     });
  }

  bool add(pid_t tid, const std::shared_ptr<MessageQueue::State>& state) {
    std::lock_guard lock(mutex_);
    auto& slot = queues_[tid];
    if (!slot.expired()) return false;
    slot = state;
    return true;
  }

  void remove(pid_t tid, const MessageQueue::State* state) {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(tid);
    if (it == queues_.end()) return;
    auto existing = it->second.lock();
    if (!existing || existing.get() == state) queues_.erase(it);
  }

  std::shared_ptr<MessageQueue::State> find(pid_t tid) {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(tid);
    return it == queues_.end() ? nullptr : it->second.lock();
  }

 private:
  friend LocalQueues& local_queues();
  std::mutex mutex_;
  std::unordered_map<pid_t, std::weak_ptr<MessageQueue::State>> queues_;
};

LocalQueues& local_queues() {
  static LocalQueues table;
  return table;
}

// Binds the endpoint, replacing a leftover of a dead thread with the same id.
files::UniqueFd bind_queue_endpoint(const RuntimeFolder& folder, const std::string& name, std::error_code& ec) {
  files::UniqueFd fd = bind_datagram_endpoint(folder, name, ec);
  if (fd || ec != std::errc::address_in_use) return fd;
  if (endpoint_alive(folder, name)) {
    ec = std::make_error_code(std::errc::file_exists);
    return {};
  }
  ::unlinkat(folder.fd(), name.c_str(), 0);
  return bind_datagram_endpoint(folder, name, ec);
}

std::error_code open_descriptors(MessageQueue::State& state) {
  std::error_code ec;
  const std::string name = queue_endpoint_name(state.tid);
  state.socket_fd = bind_queue_endpoint(state.folder, name, ec);
  if (ec) return ec;
  struct stat info {};
  if (::fstatat(state.folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return {errno, std::system_category()};
  state.inode = info.st_ino;
  state.device = info.st_dev;
  if ((ec = state.list.open())) return ec;
  state.receiver = QueueReceiver::start(state.socket_fd.get(), state.list, ec);
  return ec;
}

}  // namespace

std::optional<MessageQueue> MessageQueue::create_for_this_thread(std::error_code& ec) {
  ec.clear();
  const pid_t tid = ::gettid();
  if (local_queues().find(tid)) {
    ec = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
  }
  auto folder = RuntimeFolder::open(::geteuid(), true, ec);
  if (!folder) return std::nullopt;
  auto state = std::make_shared<State>(std::move(*folder), tid);
  if ((ec = open_descriptors(*state))) return std::nullopt;
  if (!local_queues().add(tid, state)) {
    ec = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
  }
  return MessageQueue(std::move(state));
}

MessageQueue::MessageQueue(std::shared_ptr<State> state)
    : fd_(state->list.waiting_fd()), tid_(state->tid), state_(std::move(state)) {}

MessageQueue::MessageQueue(MessageQueue&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), tid_(std::exchange(other.tid_, 0)), state_(std::move(other.state_)) {}

MessageQueue& MessageQueue::operator=(MessageQueue&& other) noexcept {
  if (this != &other) {
    if (state_) local_queues().remove(tid_, state_.get());
    fd_ = std::exchange(other.fd_, -1);
    tid_ = std::exchange(other.tid_, 0);
    state_ = std::move(other.state_);
  }
  return *this;
}

MessageQueue::~MessageQueue() {
  if (state_) local_queues().remove(tid_, state_.get());
}

std::optional<Message> MessageQueue::try_receive() {
  // A forked child's copy shares the parent's descriptors but none of its messages.
  if (!state_ || !state_->owned_here()) return std::nullopt;
  return state_->list.pop();
}

namespace {

// A post to a queue of this process goes into its list; nullopt when no such queue is here.
std::optional<std::error_code> post_locally(pid_t thread_id, std::uint32_t message, std::uint64_t wparam,
                                            std::uint64_t lparam, uid_t target_user) {
  const uid_t own_user = ::geteuid();
  if (target_user != own_user) return std::nullopt;
  auto local = local_queues().find(thread_id);
  if (!local) return std::nullopt;
  if (!local->list.try_push(Message{message, wparam, lparam, local->owner_pid, own_user}))
    return std::make_error_code(std::errc::resource_unavailable_try_again);
  return std::error_code{};
}

std::error_code send_to_queue(const RuntimeFolder& folder, pid_t thread_id, std::uint32_t message, std::uint64_t wparam,
                              std::uint64_t lparam) {
  auto datagram = wire::encode_message({message, wparam, lparam});
  return send_datagram(folder, queue_endpoint_name(thread_id), datagram, kWaitForReceiver);
}

}  // namespace

std::error_code post_thread_message(pid_t thread_id, std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
                                    std::optional<uid_t> user) {
  if (thread_id <= 0) return std::make_error_code(std::errc::invalid_argument);
  const uid_t target_user = user.value_or(::geteuid());
  if (auto local = post_locally(thread_id, message, wparam, lparam, target_user)) return *local;
  std::error_code ec;
  auto folder = RuntimeFolder::locate(target_user, ec);
  if (!folder)
    return ec == std::errc::no_such_file_or_directory ? std::make_error_code(std::errc::no_such_process) : ec;
  return send_to_queue(*folder, thread_id, message, wparam, lparam);
}

std::error_code post_thread_message(const RuntimeFolder& folder, pid_t thread_id, std::uint32_t message,
                                    std::uint64_t wparam, std::uint64_t lparam) {
  if (thread_id <= 0) return std::make_error_code(std::errc::invalid_argument);
  if (auto local = post_locally(thread_id, message, wparam, lparam, folder.uid())) return *local;
  return send_to_queue(folder, thread_id, message, wparam, lparam);
}

}  // namespace platform::ipc
