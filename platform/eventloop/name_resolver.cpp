#include "platform/eventloop/name_resolver.h"

#include <cctype>
#include <cerrno>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/eventloop/winsock_errors.h"
#include "platform/files/unique_fd.h"

namespace platform::eventloop {

namespace {

constexpr int kMaxWorkers = 4;

struct Request {
  NameResolver::LookupId id;
  std::string host;
  std::uint16_t port;
};

struct Answer {
  NameResolver::LookupId id;
  int error;
  std::vector<SocketAddress> addresses;
};

// "localhost" and names below it are the loopback address even where the system knows no
// such name (a bare root without /etc/hosts), as Windows and RFC 6761 have it.
bool is_localhost(std::string_view host) {
  std::string name(host.ends_with('.') ? host.substr(0, host.size() - 1) : host);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "localhost" || name.ends_with(".localhost");
}

Answer look_up(const Request& request) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int result = ::getaddrinfo(request.host.c_str(), std::to_string(request.port).c_str(), &hints, &found);
  Answer answer{request.id, wsa_error_from_resolver(result, errno), {}};
  if (result != 0 && is_localhost(request.host)) {
    answer.error = 0;
    answer.addresses.push_back(*SocketAddress::parse_numeric("127.0.0.1", request.port));
  }
  if (result != 0) return answer;
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (auto address = SocketAddress::from(entry->ai_addr, entry->ai_addrlen)) {
      answer.addresses.push_back(*address);
    }
  }
  ::freeaddrinfo(found);
  if (answer.addresses.empty()) answer.error = WSANO_DATA;
  return answer;
}

}  // namespace

// What the loop and the workers share. Workers keep it alive, so a lookup that outlives its
// resolver (getaddrinfo cannot be interrupted) finishes harmlessly and its answer is dropped.
// A lookup cancelled while a worker runs it no longer counts against the worker limit: its
// worker finishes it unseen and ends, so lookups nobody waits for never hold up new ones.
struct NameResolver::Shared {
  explicit Shared(files::UniqueFd event_fd) : fd(std::move(event_fd)) {}

  void post_answer_locked(Answer answer) {
    if (closed) return;
    answers.push_back(std::move(answer));
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd.get(), &one, sizeof one);
  }

  const files::UniqueFd fd;  // eventfd: readable while answers wait
  std::mutex mutex;
  std::deque<Request> requests;
  std::deque<Answer> answers;
  std::unordered_set<NameResolver::LookupId> running;  // taken by a worker, still wanted
  int workers = 0;                                     // workers serving wanted lookups
  bool closed = false;
};

namespace {

void work(std::shared_ptr<NameResolver::Shared> shared) {
  for (;;) {
    Request request;
    {
      std::lock_guard lock(shared->mutex);
      if (shared->closed || shared->requests.empty()) {
        --shared->workers;
        return;
      }
      request = std::move(shared->requests.front());
      shared->requests.pop_front();
      shared->running.insert(request.id);
    }
    Answer answer = look_up(request);
    std::lock_guard lock(shared->mutex);
    // Cancelled meanwhile: this worker was no longer counted, and nobody wants the answer.
    if (shared->running.erase(request.id) == 0) return;
    shared->post_answer_locked(std::move(answer));
  }
}

}  // namespace

std::unique_ptr<NameResolver> NameResolver::create(EventLoop& loop, std::error_code& ec) {
  files::UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd) {
    ec.assign(errno, std::generic_category());
    return nullptr;
  }
  const int event_fd = fd.get();
  auto resolver = std::make_unique<NameResolver>(Key{}, loop, std::make_shared<Shared>(std::move(fd)));
  resolver->watch_ = loop.add_fd(
      event_fd, kReadable, [r = resolver.get()](std::uint32_t) { r->deliver_answers(); }, ec);
  if (ec) return nullptr;
  return resolver;
}

NameResolver::NameResolver(Key, EventLoop& loop, std::shared_ptr<Shared> shared)
    : loop_(loop), shared_(std::move(shared)) {}

NameResolver::~NameResolver() {
  if (watch_) loop_.remove_fd(watch_);
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->requests.clear();
}

NameResolver::LookupId NameResolver::resolve(const std::string& host, std::uint16_t port, Callback callback) {
  LookupId id = next_id_++;
  waiting_.emplace(id, std::move(callback));
  std::lock_guard lock(shared_->mutex);
  shared_->requests.push_back(Request{id, host, port});
  start_worker_locked();
  return id;
}

void NameResolver::start_worker_locked() {
  if (shared_->requests.empty() || shared_->workers >= kMaxWorkers) return;
  ++shared_->workers;
  try {
    std::thread(work, shared_).detach();
  } catch (const std::system_error&) {
    --shared_->workers;
    if (shared_->workers == 0) {  // nobody will take them: answer now, delivered next round
      while (!shared_->requests.empty()) {
        shared_->post_answer_locked(Answer{shared_->requests.front().id, WSAENOBUFS, {}});
        shared_->requests.pop_front();
      }
    }
  }
}

void NameResolver::cancel(LookupId id) {
  if (waiting_.erase(id) == 0) return;
  std::lock_guard lock(shared_->mutex);
  std::erase_if(shared_->requests, [id](const Request& request) { return request.id == id; });
  if (shared_->running.erase(id) != 0) {
    --shared_->workers;
    start_worker_locked();
  }
}

void NameResolver::deliver_answers() {
  std::deque<Answer> answers;
  {
    std::lock_guard lock(shared_->mutex);
    std::uint64_t count = 0;
    [[maybe_unused]] auto read_bytes = ::read(shared_->fd.get(), &count, sizeof count);
    answers.swap(shared_->answers);
  }
  for (Answer& answer : answers) {
    auto found = waiting_.find(answer.id);
    if (found == waiting_.end()) continue;  // cancelled
    Callback callback = std::move(found->second);
    waiting_.erase(found);
    callback(answer.error, std::move(answer.addresses));
  }
}

}  // namespace platform::eventloop
