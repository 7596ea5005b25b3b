// A small program for the process tests: it reports what it sees of itself.
//   ids      "uid euid gid egid" / "groups g1 g2 ..." / "session pid"
//   fds      the open descriptors beyond 0, 1 and 2, one per line
//   pwd      the working folder
//   signals  "SIGPIPE default|other" and "SIGUSR1 blocked|open"
//   sleep N  sleeps N milliseconds, then exits 0

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

int print_ids() {
  std::printf("%u %u %u %u\n", ::getuid(), ::geteuid(), ::getgid(), ::getegid());
  std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
  groups.resize(static_cast<size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  std::sort(groups.begin(), groups.end());
  std::printf("groups");
  for (gid_t g : groups) std::printf(" %u", g);
  std::printf("\n%d %d\n", ::getsid(0), ::getpid());
  return 0;
}

int print_fds() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 2;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != ::dirfd(dir)) std::printf("%d\n", fd);
  }
  ::closedir(dir);
  return 0;
}

int print_signals() {
  struct sigaction pipe_action {};
  ::sigaction(SIGPIPE, nullptr, &pipe_action);
  sigset_t mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  std::printf("SIGPIPE %s\n", pipe_action.sa_handler == SIG_DFL ? "default" : "other");
  std::printf("SIGUSR1 %s\n", ::sigismember(&mask, SIGUSR1) ? "blocked" : "open");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "ids") return print_ids();
  if (mode == "fds") return print_fds();
  if (mode == "signals") return print_signals();
  if (mode == "pwd") {
    std::printf("%s\n", std::filesystem::current_path().c_str());
    return 0;
  }
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  return 100;
}
