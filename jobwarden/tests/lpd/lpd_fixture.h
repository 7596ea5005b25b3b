#pragma once
// The task manager with its real protocol sessions on a real job library: jobs go over real
// loopback sockets to a test peer or a real LPD server. Scheduling time is virtual (the
// fixture's clock); socket events are real, so the loop is run until the job has ended.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "jobwarden/app/session_factory.h"
#include "jobwarden/tests/jobwarden_fixture.h"
#include "spoolcore/private/record_buffer.h"

namespace jobwarden::testing {

constexpr std::uint32_t kPrinted = QSA_JOB_PRINTED, kFailed = QSA_JOB_FAILED;

class LpdSessionTest : public JobwardenTest {
 protected:
  // Host `host` at 127.0.0.1 (or `address`), destination `id` on `port` with `options`.
  static void add_lpd_destination(std::uint32_t id, std::uint32_t host, std::uint16_t port,
                                  const std::string& options = "LPDAN_queue_name=lp;LPDAN_print_format=postscript",
                                  const std::string& address = "127.0.0.1", std::uint32_t timeout = 30) {
    add_destination(id, host, 1, options);
    add_host(host, timeout);
    user_key("Hosts\\" + hex8(host)).set_string("Address", address);
    user_key("Destinations\\" + hex8(id)).set_dword("Port", port);
  }

  void start_lpd_app(SelectionStep* selection = nullptr) { launch_app(protocol_sessions_, selection); }

  // Runs the loop (waiting for real socket events) until `done` or `seconds` of real time.
  bool run_until(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (loop_->quit_requested()) return done();
      loop_->run_once(10);
    }
    return done();
  }
  static bool is_final(std::uint32_t job) {
    const std::uint32_t s = job_state(job);
    return s == kPrinted || s == kFailed || s == 0xFFFF;
  }
  bool run_until_final(std::uint32_t job, int seconds = 20) {
    return run_until([job] { return is_final(job); }, seconds);
  }
  // Lets virtual time pass in steps of `step_ms`, each with a moment of real time for the
  // sockets, until `done` or `steps` steps.
  bool run_while_time_passes(const std::function<bool()>& done, int step_ms, int steps, int real_ms = 50) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      clock_->advance_ms(step_ms);
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
      while (std::chrono::steady_clock::now() < until && !done()) loop_->run_once(10);
    }
    return done();
  }
  // The texts of the job's entries with this code (the texts live in the same buffer).
  static std::vector<std::string> texts(std::uint32_t job, std::uint32_t code) {
    std::vector<std::string> out;
    const spoolcore::RecordBuffer buffer = spoolcore::fetch_records_for(qsaGetJobStatus, job);
    for (const JobStatusEntry& entry : buffer.records<JobStatusEntry>())
      if (entry.Code == code && entry.Category != P) out.push_back(entry.Text ? entry.Text : "");
    return out;
  }
  static std::vector<std::uint32_t> codes(std::uint32_t job) {
    std::vector<std::uint32_t> out;
    for (const Entry& e : history(job)) out.push_back(e.code);
    return out;
  }

  ProtocolSessions protocol_sessions_;
};

}  // namespace jobwarden::testing
