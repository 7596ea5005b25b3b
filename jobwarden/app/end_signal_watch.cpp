#include "jobwarden/app/end_signal_watch.h"

#include <csignal>
#include <cstdlib>
#include <ctime>

namespace jobwarden {

EndSignalWatch::EndSignalWatch(int exit_code) : exit_code_(exit_code), thread_([this] { run(); }) {}

EndSignalWatch::~EndSignalWatch() {
  done_ = true;
  thread_.join();
}

void EndSignalWatch::run() const {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Looks at done_ every 20 ms: the end of a program that is not signalled waits no longer.
  const timespec step{0, 20'000'000};
  while (!done_.load()) {
    const int signal = ::sigtimedwait(&set, nullptr, &step);
    if (signal == SIGTERM || signal == SIGINT) std::_Exit(exit_code_);
  }
}

}  // namespace jobwarden
