#pragma once
// Stopping and starting a service through the machine's service manager: systemctl where
// systemd runs, else the SysV `service` command. Programs are called by absolute path with
// argv vectors only. The state is asked for first, so that a stop of a service that is not
// running, or of one that is not installed, is told apart from a stop that failed; a stop
// then waits, within a limit, until the service has gone.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/service/command_runner.h"
#include "platform/service/service_error.h"
#include "platform/service/service_units.h"

namespace platform::service {

enum class InitSystem { Systemd, SysV };

// Systemd when its runtime folder exists (`marker`), as systemd itself tells.
InitSystem running_init_system(const std::filesystem::path& marker = "/run/systemd/system");

struct ServicePrograms {
  std::filesystem::path systemctl = "/usr/bin/systemctl";
  std::filesystem::path service = "/usr/sbin/service";
};

struct StopWait {
  std::chrono::milliseconds limit{30'000};
  std::chrono::milliseconds poll{200};
};

// The outcome of a request: no error, or why, with the service manager's own words.
struct ServiceResult {
  std::error_code error;
  std::string detail;  // the manager's output, trimmed; may be empty
  explicit operator bool() const { return !error; }
};

class ServiceControl {
 public:
  ServiceControl(CommandRunner& runner, InitSystem init, ServicePrograms programs = {}, StopWait wait = {});

  // NotActive when nothing of it runs, NotInstalled when the manager does not know it.
  [[nodiscard]] ServiceResult stop(const Service& service);
  // NotInstalled when the manager does not know it; a running service is left running.
  [[nodiscard]] ServiceResult start(const Service& service);

 private:
  enum class State { Running, Stopped, Missing };

  std::vector<std::string> systemctl(std::string_view verb, const std::vector<std::string>& units) const;
  std::vector<std::string> sysv(const Service& service, std::string_view verb) const;
  [[nodiscard]] bool running(const Service& service);
  bool missing(const Service& service);
  [[nodiscard]] ServiceResult request(const std::vector<std::string>& argv);
  [[nodiscard]] ServiceResult wait_until_stopped(const Service& service);

  CommandRunner& runner_;
  InitSystem init_;
  ServicePrograms programs_;
  StopWait wait_;
};

}  // namespace platform::service
