// The real program at the ends of a session: a cancel at a server that never answers, an
// orderly end or a kill while a job is under way, and a server that hangs up.
#include <csignal>
#include <string>
#include <vector>

#include "common/status_messages.h"
#include "jobwarden/tests/lpd/lpd_peer.h"
#include "jobwarden/tests/program_fixture.h"

namespace jobwarden::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace msg = pellanor::common::msg;
namespace reg = platform::registry;

constexpr std::uint32_t kPrinted = QSA_JOB_PRINTED;

class SessionEndTest : public ProgramTest {
 protected:
  // `queue` sends through `destination` to `host`, an LPD server on loopback at `port` (the
  // fixture's queue 100 sends through destination 1 to host 11).
  void route(std::uint32_t queue, std::uint32_t destination, std::uint32_t host, std::uint16_t port,
             std::uint32_t timeout = 30, const char* extra = "") {
    reg::RegKey host_key = key(reg::RootKey::CurrentUser, "Hosts\\" + hex8(host));
    host_key.set_string("Address", "127.0.0.1");
    host_key.set_dword("Timeout", timeout);
    reg::RegKey destination_key = key(reg::RootKey::CurrentUser, "Destinations\\" + hex8(destination));
    destination_key.set_dword("Host", host);
    destination_key.set_dword("Protocol", 1);
    destination_key.set_dword("Port", port);
    destination_key.set_string("NameValuePairs",
                               std::string("LPDAN_queue_name=lp;LPDAN_print_format=postscript") + extra);
    reg::RegKey queue_key = key(reg::RootKey::CurrentUser, "Queues\\" + hex8(queue));
    queue_key.set_string("Destinations", hex8(destination));
    queue_key.set_dword("CopyCount", 1);
  }
  // Adds a job; the library starts the task manager.
  std::uint32_t submit_to(std::uint32_t queue, const std::string& bytes) {
    return add_file_job(root_->path() / "doc.ps", bytes, queue);
  }
  static pid_t task_manager() {
    std::uint32_t pid = 0;
    eventually([&] { return qsaIsTMRunning(&pid) == 1; });
    return static_cast<pid_t>(pid);
  }
  static int complete_copies(const LpdPeer& peer) {
    int n = 0;
    for (const ReceivedJob& job : peer.jobs()) n += job.complete;
    return n;
  }
};

// A cancel ends the cancelled job's session at once and nothing else: the server that never
// answers sees the connection reset, the job is Cancelled rather than failed at the end of the
// host's time-out, and the jobs of another host, new ones and reprinted ones, print at once.
// Both hosts send from reserved ports, as a task manager run by root does.
TEST_F(SessionEndTest, ACancelAtASilentServerEndsThatSessionAndLeavesEveryOtherHostServed) {
  LpdPeer silent(PeerScript{.silent_step = 2});  // takes the receive-job command, then says nothing
  LpdPeer working;
  route(100, 1, 11, silent.port(), 300, ";LPDAN_relax_af_inet=no");
  route(101, 2, 12, working.port(), 30, ";LPDAN_relax_af_inet=no");
  const std::uint32_t printed_before = submit_to(101, "%!PS printed before\n");
  ASSERT_TRUE(eventually([&] { return state(printed_before) == kPrinted; }));
  const std::uint32_t stuck = submit_to(100, "%!PS stuck\n");
  ASSERT_TRUE(eventually([&] { return count_of(stuck, {D, msg::kSendingControlSubcommand}) == 1; }));
  ASSERT_EQ(qsaCancelJob(stuck), ResultCode::Success);
  ASSERT_TRUE(eventually([&] { return count_of(stuck, {I, msg::kCancelRequested}) == 1; }, 5s));
  EXPECT_TRUE(eventually([&] { return silent.jobs().size() == 1; }, 5s)) << "the silent server's connection stays";

  ASSERT_EQ(qsaReprintJob(printed_before, 12), ResultCode::Success);
  std::vector<std::uint32_t> jobs{printed_before};
  for (int i = 0; i < 20; ++i) jobs.push_back(submit_to(101, "%!PS job " + std::to_string(i) + "\n"));
  const auto all_printed = [&] {
    for (std::uint32_t job : jobs)
      if (state(job) != kPrinted) return false;
    return true;
  };
  EXPECT_TRUE(eventually(all_printed, 15s));
  EXPECT_EQ(working.completed(), 22);
  EXPECT_EQ(state(stuck), QSA_JOB_CANCELLED);
  EXPECT_GE(count_of(stuck, {P, QSA_PROGRESS_CANCELLED}), 2);  // the user's, and the task manager's
  EXPECT_EQ(count_of(stuck, {P, QSA_PROGRESS_FAILED}), 0);
}

// Asked to end while its whole job waits for the server's answer, the program waits for the
// answer and records the job printed: the next start sends nothing again.
TEST_F(SessionEndTest, AnOrderlyEndWaitsForTheAnswerToAJobWrittenWhole) {
  LpdPeer peer(PeerScript{.last_answer_delay_ms = 2000});
  route(100, 1, 11, peer.port());
  const std::uint32_t job = submit_to(100, "%!PS answered late\n");
  const pid_t pid = task_manager();
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(eventually([&] { return peer.whole_data_files() == 1; }));
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const auto asked = Clock::now();
  ASSERT_TRUE(eventually([] { return !running(); }, 15s));
  EXPECT_LT(Clock::now() - asked, 6s);
  EXPECT_EQ(state(job), kPrinted);
  EXPECT_EQ(count_of(job, {I, msg::kPendingAtShutdown}), 0);

  platform::process::Child& again = start();
  ASSERT_TRUE(exit_of(again));
  EXPECT_EQ(peer.connections(), 1);
  EXPECT_EQ(complete_copies(peer), 1);
}

// Ended while the data file is still leaving, by a kill or in order, the program resets the
// connection: the kernel does not finish the file for it (what it holds of a megabyte at
// 2 Mbit/s would reach the server whole), the server drops that copy, and the next start
// prints the job once. The file that is ended in order is too big to be written whole by then.
TEST_F(SessionEndTest, EndedWhileTheDataFileLeavesTheServerNeverCompletesThatCopy) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal == SIGKILL ? "killed" : "terminated");
    // About 2 Mbit/s on the first connection.
    LpdPeer peer(PeerScript{.read_rate = 250'000, .slow_connections = 1, .receive_buffer = 65536});
    route(100, 1, 11, peer.port());
    const std::uint32_t job = submit_to(100, signal == SIGKILL ? std::string(1 << 20, 'k') : std::string(8 << 20, 't'));
    const pid_t pid = task_manager();
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(eventually([&] { return count_of(job, {D, msg::kSendingDataFile}) == 1; }));
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(::kill(pid, signal), 0);
    ASSERT_TRUE(eventually([] { return !running(); }));
    // The server's side of the first connection has ended.
    ASSERT_TRUE(eventually([&] { return peer.jobs().size() == 1; }));
    EXPECT_EQ(peer.whole_data_files(), 0);
    EXPECT_NE(state(job), kPrinted);

    start();
    ASSERT_TRUE(eventually([&] { return state(job) == kPrinted; }, 30s));
    EXPECT_EQ(complete_copies(peer), 1);
    EXPECT_TRUE(eventually([] { return !running(); }));
  }
}

// A server that hangs up after the control file without answering is seen when it does: the
// history says the connection was closed, and the job goes out again at once, not after the
// host's time-out.
TEST_F(SessionEndTest, AServerThatHangsUpIsSeenAtOnceAndTheJobGoesOn) {
  LpdPeer peer(PeerScript{.hang_ups_after_control_file = 1});
  route(100, 1, 11, peer.port(), 30);
  const std::uint32_t job = submit_to(100, "%!PS hung up on\n");
  ASSERT_TRUE(eventually([&] { return !peer.jobs().empty(); }));
  const auto hung_up = Clock::now();
  ASSERT_TRUE(eventually([&] { return state(job) == kPrinted; }));
  EXPECT_LT(Clock::now() - hung_up, 3s);
  EXPECT_EQ(peer.connections(), 2);
  EXPECT_EQ(count_of(job, {W, msg::kGracefulShutdown}), 1);
  EXPECT_EQ(count_of(job, {W, msg::kSocketTimedOut}), 0);
}

}  // namespace
}  // namespace jobwarden::testing
