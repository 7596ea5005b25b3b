#pragma once
// A private CUPS scheduler for tests: its own configuration, spool, state and backend folders
// below a fresh folder in /tmp (short socket paths, reachable by test users), listening on a
// local socket and a free loopback port. The machine's own scheduler is never used.
//
// Clients (lpadmin, lp, lpstat) are run with CUPS_SERVER set to the private socket, as root or
// as another user.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/identity/credentials.h"
#include "platform/process/spawn.h"

namespace platform::testing {

inline constexpr const char* kCupsd = "/usr/sbin/cupsd";
inline constexpr const char* kCupsExec = "/usr/lib/cups/daemon/cups-exec";

struct ClientResult {
  int code = -1;
  std::string output;  // stdout and stderr together
};

// Who may administer the scheduler: add, change and delete printers and classes, set the
// default, stop and start printers. A machine's scheduler normally allows only its system
// group; tests that only need printers made let every local user do it. Printers with our
// policy ("pellanor") keep to the system group either way, as an installed machine's do.
enum class Administration { AnyLocalUser, SystemGroupOnly };

class PrivateCupsd {
 public:
  struct Backend {
    std::string name;               // the URI scheme
    std::filesystem::path program;  // copied in, root-owned, mode 0700 (so CUPS runs it as root)
  };

  PrivateCupsd() = default;
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;
  ~PrivateCupsd() { stop(); }

  // Starts the scheduler; false and a text saying why (a missing cupsd names its package).
  // `directives`: lines added to the end of cupsd.conf, where they win over the ones above
  // (a benchmark's scheduler logs only warnings and keeps any number of jobs).
  bool start(const std::vector<Backend>& backends, const std::vector<std::string>& set_env, std::string& error,
             Administration administration = Administration::AnyLocalUser, const std::string& directives = {}) {
    namespace fs = std::filesystem;
    if (!fs::exists(kCupsd) || !fs::exists(kCupsExec)) {
      error = std::string(kCupsd) + " is missing: install the Debian package cups (tools/setup does)";
      return false;
    }
    std::string pattern = "/tmp/pellanor-cupsd-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = "cannot make the scheduler's folder";
      return false;
    }
    folder_ = pattern;
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"conf", "bin/backend", "bin/filter", "bin/daemon", "spool/tmp", "cache", "state", "log"})
      fs::create_directories(folder_ / sub);
    fs::create_symlink(kCupsExec, folder_ / "bin/daemon/cups-exec");
    install_copy_backend();
    for (const auto& backend : backends) {
      const fs::path target = folder_ / "bin/backend" / backend.name;
      fs::copy_file(backend.program, target, fs::copy_options::overwrite_existing);
      fs::permissions(target, fs::perms::owner_all);
    }
    port_ = free_port();
    write_configuration(set_env, administration, directives);
    process::SpawnOptions options;
    options.argv = {
        kCupsd, "-f", "-c", (folder_ / "conf/cupsd.conf").string(), "-s", (folder_ / "conf/cups-files.conf").string()};
    options.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    options.detached = true;
    options.stdin_fd = process::kNullStream;
    options.stdout_fd = options.stderr_fd = process::kNullStream;
    std::error_code ec;
    child_ = process::spawn(options, ec);
    if (!child_) {
      error = "cannot start cupsd: " + ec.message();
      return false;
    }
    if (!wait_until_listening()) {
      error = "cupsd did not come up; its log: " + log_tail();
      return false;
    }
    return true;
  }

  void stop() {
    if (child_) {
      (void)child_->kill(SIGKILL);  // a test's scheduler keeps nothing worth an orderly end
      std::error_code ec;
      (void)child_->wait(ec);
      child_.reset();
    }
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
      folder_.clear();
    }
  }

  // Tells the scheduler to read its configuration again (SIGHUP, as an init system's reload);
  // it does so a moment later.
  bool reload() { return child_ && !child_->kill(SIGHUP); }

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path socket() const { return folder_ / "cups.sock"; }
  int port() const { return port_; }
  std::string server_variable() const { return "CUPS_SERVER=" + socket().string(); }
  // Over the loopback port the scheduler knows no peer's credentials: a user proves who it is
  // with a password.
  std::string loopback_server_variable() const { return "CUPS_SERVER=127.0.0.1:" + std::to_string(port_); }

  // Runs a client program (found in /usr/bin or /usr/sbin, or given by its absolute path)
  // against this scheduler.
  ClientResult client(std::vector<std::string> argv,
                      const std::optional<identity::Credentials>& as = std::nullopt) const {
    ClientResult result;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return result;
    process::SpawnOptions options;
    if (std::filesystem::path(argv[0]).is_absolute()) options.program = argv[0];
    for (const char* dir : {"/usr/bin/", "/usr/sbin/"})
      if (options.program.empty() && std::filesystem::exists(dir + argv[0])) {
        options.program = dir + argv[0];
        break;
      }
    options.argv = std::move(argv);
    options.environment = as ? as->environment : std::vector<std::string>{"PATH=/usr/bin:/bin"};
    // The local socket, unless the caller's environment names the loopback port instead.
    if (std::none_of(options.environment.begin(), options.environment.end(),
                     [](const std::string& entry) { return entry.rfind("CUPS_SERVER=", 0) == 0; }))
      options.environment.push_back(server_variable());
    options.credentials = as;
    options.stdin_fd = process::kNullStream;
    options.stdout_fd = options.stderr_fd = ends[1];
    std::error_code ec;
    auto child = process::spawn(options, ec);
    ::close(ends[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      result.output.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    if (!child) {
      result.output += ec.message();
      return result;
    }
    auto status = child->wait(ec);
    if (status && status->exited()) result.code = status->code;
    return result;
  }

  // The scheduler's whole log, and its end for messages.
  std::string log() const {
    std::ifstream in(folder_ / "log/error_log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string log_tail() const {
    std::string all = log();
    return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
  }

 private:
  // "copyto:/folder" copies each job's data to <folder>/job-<id> and finishes: the cost of a
  // backend that does nothing but take the data.
  void install_copy_backend() const {
    const std::filesystem::path target = folder_ / "bin/backend/copyto";
    std::ofstream(target) << "#!/bin/sh\n"
                             "[ $# -eq 0 ] && { echo 'direct copyto \"Unknown\" \"Copy to a folder\"'; exit 0; }\n"
                             "dir=${DEVICE_URI#copyto:}\n"
                             "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/job-$1.tmp\" || exit 1\n"
                             "mv \"$dir/job-$1.tmp\" \"$dir/job-$1\"\n";
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  }

  static int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
    ::close(fd);
    return port;
  }

  // The administrative operations limited to the system group (root): a user without rights
  // is asked to authenticate and refused.
  static std::string administration_limits(Administration administration) {
    if (administration == Administration::AnyLocalUser) return "";
    const std::string rule = "    AuthType Default\n    Require user @SYSTEM\n    Order deny,allow\n  </Limit>\n";
    return "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class "
           "CUPS-Set-Default CUPS-Get-Devices>\n" +
           rule +
           "  <Limit Pause-Printer Resume-Printer Enable-Printer Disable-Printer Pause-Printer-After-Current-Job "
           "Hold-New-Jobs Release-Held-New-Jobs Deactivate-Printer Activate-Printer Restart-Printer Shutdown-Printer "
           "Startup-Printer Promote-Job Schedule-Job-After Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>\n" +
           rule;
  }

  void write_configuration(const std::vector<std::string>& set_env, Administration administration,
                           const std::string& directives) const {
    const std::string f = folder_.string();
    const std::string limits = administration_limits(administration);
    std::ofstream conf(folder_ / "conf/cupsd.conf");
    conf << "Listen " << f << "/cups.sock\n"
         << "Listen 127.0.0.1:" << port_ << "\n"
         << "LogLevel debug\nWebInterface No\nBrowsing Off\nDefaultAuthType Basic\n"
         << "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
         << "<Policy default>\n"
         << limits
         << "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
         // Queues of the port monitor: the policy the installation adds to cupsd.conf.
         << std::ifstream(PELLANOR_CUPS_POLICY_FILE).rdbuf();
    conf << "\n" << directives;
    std::ofstream files(folder_ / "conf/cups-files.conf");
    files << "ServerRoot " << f << "/conf\nServerBin " << f << "/bin\nDataDir /usr/share/cups\n"
          << "RequestRoot " << f << "/spool\nTempDir " << f << "/spool/tmp\nCacheDir " << f << "/cache\n"
          << "StateDir " << f << "/state\nAccessLog " << f << "/log/access_log\nErrorLog " << f
          << "/log/error_log\nPageLog " << f << "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n"
          << "FileDevice No\n";
    // Backends get a cleaned environment: these "NAME=value" entries are all they get of ours.
    for (std::string entry : set_env) files << "SetEnv " << entry.replace(entry.find('='), 1, " ") << "\n";
  }

  bool wait_until_listening() const {
    for (int attempt = 0; attempt < 200; ++attempt) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = socket().string();
      path.copy(address.sun_path, sizeof address.sun_path - 1);
      bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::filesystem::path folder_;
  int port_ = 0;
  std::optional<process::Child> child_;
};

}  // namespace platform::testing
