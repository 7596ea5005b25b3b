/*
 * Stops and starts services through a CommandRunner, building argv for systemctl or for the SysV
 * service program according to the init system given at construction. Both operations check state
 * first: running asks is-active or status, and missing looks for the unknown-service code from
 * status. stop then sends its request and polls running until the service is gone or the wait
 * limit passes; start only sends its request.
 */
#include "platform/service/service_control.h"

#include <thread>

namespace platform::service {
namespace {

using Clock = std::chrono::steady_clock;

// LSB status code of a service that does not exist ("systemctl status", init scripts).
constexpr int kStatusUnknownService = 4;

// Drops trailing newlines, blanks and carriage returns from the manager's output, so the detail
// ends cleanly; leading text is kept.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

InitSystem running_init_system(const std::filesystem::path& marker) {
  std::error_code ec;
  // An error while checking counts as no folder, which picks SysV.
  return std::filesystem::is_directory(marker, ec) ? InitSystem::Systemd : InitSystem::SysV;
}

ServiceControl::ServiceControl(CommandRunner& runner, InitSystem init, ServicePrograms programs, StopWait wait)
    : runner_(runner), init_(init), programs_(std::move(programs)), wait_(wait) {}

std::vector<std::string> ServiceControl::systemctl(std::string_view verb, const std::vector<std::string>& units) const {
  std::vector<std::string> argv{programs_.systemctl.string(), "--no-ask-password", std::string(verb)};
  argv.insert(argv.end(), units.begin(), units.end());
  return argv;
}

std::vector<std::string> ServiceControl::sysv(const Service& service, std::string_view verb) const {
  return {programs_.service.string(), service.name, std::string(verb)};
}

// Any of its units active (systemd: "is-active" answers 0 when one is), or its status 0.
bool ServiceControl::running(const Service& service) {
  // Under systemd all stop units go into one is-active call.
  auto argv = init_ == InitSystem::Systemd ? systemctl("is-active", service.stop_units) : sysv(service, "status");
  return runner_.run(argv).exit_code == 0;
}

// "is-active" cannot tell an unknown unit from a stopped one; "status" can.
bool ServiceControl::missing(const Service& service) {
  if (init_ == InitSystem::Systemd)
    return runner_.run(systemctl("status", {service.stop_units.front()})).exit_code == kStatusUnknownService;
  CommandResult status = runner_.run(sysv(service, "status"));
  return status.exit_code == kStatusUnknownService ||
         (status.exit_code != 0 && status.output.find("unrecognized service") != std::string::npos);
}

ServiceResult ServiceControl::request(const std::vector<std::string>& argv) {
  CommandResult result = runner_.run(argv);
  // A runner error, such as a timeout, is passed on before the exit code is looked at.
  if (result.error) return {result.error, trimmed(result.output)};
  if (result.exit_code != 0) return {ServiceError::RequestFailed, trimmed(result.output)};
  return {};
}

ServiceResult ServiceControl::wait_until_stopped(const Service& service) {
  const auto deadline = Clock::now() + wait_.limit;
  while (running(service)) {
    // The deadline is checked only after a running answer, so a service already gone at the first
    // check succeeds at once, even with a zero limit.
    if (Clock::now() >= deadline) return {ServiceError::StopTimedOut, {}};
    std::this_thread::sleep_for(wait_.poll);
  }
  return {};
}

ServiceResult ServiceControl::stop(const Service& service) {
  // missing is asked only when nothing runs, to choose between NotInstalled and NotActive.
  if (!running(service)) return {missing(service) ? ServiceError::NotInstalled : ServiceError::NotActive, {}};
  auto argv = init_ == InitSystem::Systemd ? systemctl("stop", service.stop_units) : sysv(service, "stop");
  if (ServiceResult stopped = request(argv); !stopped) return stopped;
  return wait_until_stopped(service);
}

ServiceResult ServiceControl::start(const Service& service) {
  if (missing(service)) return {ServiceError::NotInstalled, {}};
  return request(init_ == InitSystem::Systemd ? systemctl("start", service.start_units) : sysv(service, "start"));
}

}  // namespace platform::service
