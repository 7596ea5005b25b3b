// The real program against a printer that talks without pause: its memory, the job's history
// and the program's end stay bounded however much the printer says.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/status_messages.h"
#include "jobwarden/tests/pjl/chatty_printer.h"
#include "jobwarden/tests/program_fixture.h"

namespace jobwarden::testing {
namespace {

using namespace std::chrono_literals;
namespace msg = pellanor::common::msg;
namespace reg = platform::registry;

constexpr std::uint32_t kPrinted = QSA_JOB_PRINTED;
constexpr std::uint64_t kMostFloodBytes = 512ull << 20;

// The peak resident memory of the process so far (VmHWM) in KiB; 0 once it has ended.
std::uint64_t peak_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("VmHWM:")) continue;
    std::istringstream(line.substr(6)) >> line;
    return std::stoull(line);
  }
  return 0;
}

// Gone, or a zombie that its parent has not reaped yet.
bool ended(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("State:")) return line.find('Z') != std::string::npos;
  return true;
}

class HostilePrinterTest : public ProgramTest {
 protected:
  // The queue's destination becomes the printer on its port, with page reports asked for.
  void use_printer(std::uint16_t port) {
    key(reg::RootKey::LocalMachine, "Protocols\\00000002").set_dword("Port", 9100);
    key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_string("Address", "127.0.0.1");
    reg::RegKey destination = key(reg::RootKey::CurrentUser, "Destinations\\00000001");
    destination.set_dword("Protocol", 2);
    destination.set_dword("Port", port);
    destination.set_string("NameValuePairs", "JDAN_page_status=yes");
  }
  void set_host_timeout(std::uint32_t seconds) {
    key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_dword("Timeout", seconds);
  }
  static pid_t task_manager() {
    std::uint32_t pid = 0;
    eventually([&] { return qsaIsTMRunning(&pid) == 1; });
    return static_cast<pid_t>(pid);
  }
};

// Sanitizers keep shadow memory beside every allocation: the bound allows for it.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kMostPeakKiB = 400 * 1024;
#else
constexpr std::uint64_t kMostPeakKiB = 64 * 1024;
#endif

TEST_F(HostilePrinterTest, AChattyPrinterLeavesMemoryAndHistoryBoundedAndTheJobEnds) {
  ChattyPrinter printer(4s, kMostFloodBytes);
  use_printer(printer.port());
  const std::uint32_t job = submit();
  const pid_t pid = task_manager();
  ASSERT_NE(pid, 0);
  std::uint64_t peak = 0;
  ASSERT_TRUE(eventually(
      [&] {
        peak = std::max(peak, peak_kib(pid));
        return state(job) == kPrinted;
      },
      60s));
  EXPECT_TRUE(printer.ended_job());
  EXPECT_GT(printer.bytes_sent(), 1u << 20) << "the printer was not chatty";
  EXPECT_LT(peak, kMostPeakKiB) << printer.bytes_sent() << " bytes sent";
  const std::vector<Entry> history = job_history(job);
  EXPECT_LE(history.size(), 60u);
  EXPECT_EQ(count_of(job, {I, msg::kPrinterMessagesNotStored}), 1);  // the page reports left out
  EXPECT_EQ(count_of(job, {I, msg::kRepeatsNotStored}), 1);          // the repeats of one report
}

// A printer that has the whole job and talks on without ever reporting its end is ended, a
// few host time-outs later, with the warning a silent one gets: sending again would print again.
TEST_F(HostilePrinterTest, APrinterThatNeverStopsTalkingEndsItsJobWithAWarning) {
  ChattyPrinter printer(600s, kMostFloodBytes * 64);
  use_printer(printer.port());
  set_host_timeout(1);
  const std::uint32_t job = submit();
  ASSERT_TRUE(eventually([&] { return state(job) == QSA_JOB_FAILED; }, 90s)) << state(job);
  EXPECT_GT(printer.bytes_sent(), 1u << 20) << "the printer was not chatty";
  EXPECT_FALSE(printer.ended_job());
  EXPECT_EQ(count_of(job, {W, msg::kNoEndOfJobReport}), 1);
}

TEST_F(HostilePrinterTest, TerminatedWhileAPrinterTalksTheProgramEndsAtOnceAndKeepsTheJob) {
  ChattyPrinter printer(60s, kMostFloodBytes * 8);
  use_printer(printer.port());
  const std::uint32_t job = submit();
  const pid_t pid = task_manager();
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(eventually([&] { return printer.flooding(); }));
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually([&] { return ended(pid); }, 10s)) << "still running";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  EXPECT_NE(state(job), kPrinted);
  EXPECT_TRUE(job_ids().contains(job));
}

}  // namespace
}  // namespace jobwarden::testing
