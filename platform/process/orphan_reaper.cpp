#include "platform/process/orphan_reaper.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::process {
namespace {

std::uint64_t pack(pid_t pid, int pidfd) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pid)) << 32) | static_cast<std::uint32_t>(pidfd);
}

void reap_loop(int epoll_fd, files::UniqueFd started) {
  (void)!::write(started.get(), "", 1);
  started.reset();
  epoll_event events[16];
  for (;;) {
    int n = ::epoll_wait(epoll_fd, events, 16, -1);
    for (int i = 0; i < n; ++i) {
      auto pid = static_cast<pid_t>(events[i].data.u64 >> 32);
      auto pidfd = static_cast<int>(events[i].data.u64 & 0xffffffffu);
      while (::waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
      }
      ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, pidfd, nullptr);
      ::close(pidfd);  // the set held it, by number only
    }
  }
}

// A reaper lives for the rest of its process; it keeps no state but its epoll set. Once
// started it only makes system calls and holds no lock, so that a fork of the process
// (run_as) never inherits a lock it held; the start waits until the thread is past its
// own set-up for the same reason.
int start_reaper() {
  files::UniqueFd epoll_fd(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll_fd) return -1;
  int started[2];
  if (::pipe2(started, O_CLOEXEC) != 0) return -1;
  files::UniqueFd started_read(started[0]);
  // The thread takes no signals: they stay with the program's own threads.
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread(reap_loop, epoll_fd.get(), files::UniqueFd(started[1])).detach();
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  char byte;
  while (::read(started_read.get(), &byte, 1) < 0 && errno == EINTR) {
  }
  return epoll_fd.release();  // the set lives as long as the process, see below
}

// The epoll set of this process's reaper, started on first use. A forked child (run_as)
// has no copy of its parent's thread, so it starts a reaper of its own. It leaves the number
// of its parent's set alone: run_as has closed every inherited descriptor, so the number may
// by now name one of the child's own (the set closes on exec anyway).
int reaper_of_this_process() {
  static std::mutex mutex;
  static pid_t owner = 0;
  static int epoll_fd = -1;
  std::lock_guard lock(mutex);
  if (owner != ::getpid()) {
    epoll_fd = start_reaper();
    owner = ::getpid();
  }
  return epoll_fd;
}

}  // namespace

void reap_when_ended(pid_t pid, files::UniqueFd pidfd) {
  int epoll_fd = reaper_of_this_process();
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = pack(pid, pidfd.get());
  if (epoll_fd >= 0 && ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, pidfd.get(), &event) == 0)
    pidfd.release();  // the reaper's set holds it now
}

}  // namespace platform::process
