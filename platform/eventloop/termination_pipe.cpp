#include "platform/eventloop/termination_pipe.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform::eventloop {
namespace {

// The write end of the one pipe: a signal handler can reach nothing but a global.
std::atomic<int> g_write_end{-1};

extern "C" void write_signal_number(int signal) {
  const int saved = errno;
  const int fd = g_write_end.load();
  if (fd >= 0) {
    const auto number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pipe full, the requests already in it say enough.
    [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
  }
  errno = saved;
}

}  // namespace

std::unique_ptr<TerminationPipe> TerminationPipe::catch_signals(std::error_code& ec, std::vector<int> numbers) {
  ec.clear();
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
    ec = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  auto self = std::make_unique<TerminationPipe>(Key{}, files::UniqueFd(ends[0]), files::UniqueFd(ends[1]));
  int none = -1;
  if (!g_write_end.compare_exchange_strong(none, self->write_end_.get())) {
    self->write_end_.reset();  // never published: the destructor must not withdraw the other's
    ec = std::make_error_code(std::errc::device_or_resource_busy);
    return nullptr;
  }
  struct sigaction action {};
  action.sa_handler = write_signal_number;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : numbers) {
    Caught caught{signal, {}};
    if (::sigaction(signal, &action, &caught.former) != 0) {
      ec = std::error_code(errno, std::generic_category());
      return nullptr;  // the destructor gives back what was caught so far
    }
    self->caught_.push_back(caught);
  }
  return self;
}

TerminationPipe::~TerminationPipe() {
  for (const Caught& caught : caught_) ::sigaction(caught.signal, &caught.former, nullptr);
  if (write_end_) {
    int mine = write_end_.get();
    g_write_end.compare_exchange_strong(mine, -1);
  }
}

std::vector<int> TerminationPipe::take() {
  std::vector<int> arrived;
  unsigned char numbers[64];
  for (;;) {
    const ssize_t n = ::read(read_end_.get(), numbers, sizeof numbers);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    arrived.insert(arrived.end(), numbers, numbers + n);
  }
  return arrived;
}

}  // namespace platform::eventloop
