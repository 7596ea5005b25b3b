// The real jobwarden program while its store is busy, out of reach or cut short: jobs submitted
// by the thousand while it runs, a hive it cannot write, a kill right after a delivery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/status_messages.h"
#include "jobwarden/tests/library_reads.h"
#include "jobwarden/tests/lpd/lpd_peer.h"
#include "jobwarden/tests/program_fixture.h"
#include "platform/eventloop/tests/loopback_server.h"
#include "platform/files/unique_fd.h"
#include "platform/identity/sid.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace msg = pellanor::common::msg;
namespace reg = platform::registry;

class StoreProgramTest : public ProgramTest {
 protected:
  // The queue's destination becomes the peer on its port.
  void use_peer(const LpdPeer& peer) {
    key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_string("Address", "127.0.0.1");
    reg::RegKey destination = key(reg::RootKey::CurrentUser, "Destinations\\00000001");
    destination.set_dword("Port", peer.port());
    destination.set_string("NameValuePairs", "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  }
  // Adds a job whose file says `text`; the library wakes or starts the task manager.
  void submit_text(const std::string& text) {
    const fs::path file = root_->path() / "doc.ps";
    std::ofstream(file) << text;
    EXPECT_EQ(qsaAddJobEx(file.c_str(), 100, "doc.ps"), ResultCode::Success);
  }
  // True once there are `count` jobs, all in the state.
  static bool all_in_state(std::size_t count, std::uint32_t wanted) {
    const std::vector<JobRecord> records = job_records();
    if (records.size() != count) return false;
    for (const JobRecord& r : records)
      if ((r.CompletionStatus & QSA_JOB_STATE_MASK) != wanted) return false;
    return true;
  }
};

constexpr std::uint32_t kPrinted = QSA_JOB_PRINTED;

// Sets or clears the immutable flag of a file (as `chattr +i` does); false when it cannot.
bool set_immutable(const fs::path& file, bool immutable) {
  platform::files::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  int flags = 0;
  if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// A thousand files submitted one after another while the task manager runs: the list of pending
// jobs grows under every fetch of it, and the fetch still reads it whole. Every job is printed;
// none is left waiting for a later start.
TEST_F(StoreProgramTest, AThousandJobsSubmittedWhileItRunsAreAllPrinted) {
  constexpr int kJobs = 1000;
  LpdPeer peer;
  use_peer(peer);
  for (int i = 0; i < kJobs; ++i) submit_text("%!PS job " + std::to_string(i) + "\n");
  EXPECT_TRUE(eventually([&] { return all_in_state(kJobs, kPrinted); }, 300s));
  int pending_at_shutdown = 0;
  for (std::uint32_t job : jobs()) pending_at_shutdown += count_of(job, {I, msg::kPendingAtShutdown});
  EXPECT_EQ(pending_at_shutdown, 0);
  std::set<std::string> delivered;
  for (const ReceivedJob& got : peer.jobs())
    if (got.complete) delivered.insert(got.data);
  EXPECT_EQ(delivered.size(), static_cast<std::size_t>(kJobs));
}

// A start with 2,000 pending jobs schedules every one of them, and those entries wait to be
// stored. The record that a job was delivered goes ahead of them, and a run of them being
// written is cut short for it: a kill 70 ms after the server acknowledged the start's first job
// finds that job recorded, so the next start does not send it again (when the record waited
// behind the backlog, the same job went out at nearly every start). Only a job whose record
// was under way at the kill goes out again, once.
TEST_F(StoreProgramTest, AKillSoonAfterADeliveryBehindABacklogSendsNoJobAgainAndAgain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers slow the start's backlog far beyond the disk's latency that this kill aims at";
#endif
  constexpr int kJobs = 2000;
  constexpr int kStarts = 20;
  LpdPeer peer(PeerScript{.close_after_last = true});
  use_peer(peer);
  fs::rename(install_ / "jobwarden", install_ / "jobwarden.away");  // nothing takes them up yet
  for (int i = 0; i < kJobs; ++i) submit_text("%!PS job " + std::to_string(i) + "\n");
  fs::rename(install_ / "jobwarden.away", install_ / "jobwarden");
  for (int start_count = 0; start_count < kStarts; ++start_count) {
    const int delivered = peer.completed();
    platform::process::Child& child = start();
    ASSERT_TRUE(eventually([&] { return peer.completed() > delivered; }, 60s));
    std::this_thread::sleep_for(70ms);
    EXPECT_FALSE(child.kill(SIGKILL));
    exit_of(child);
  }
  std::map<std::string, int> deliveries;
  for (const ReceivedJob& got : peer.jobs())
    if (got.complete) ++deliveries[got.data];
  int most = 0;
  for (const auto& [data, times] : deliveries) most = std::max(most, times);
  EXPECT_LE(most, 2);
}

// The task manager started while the user's hive cannot be written (made immutable, as by
// `chattr +i`): it says why and ends at once instead of running on a hive it can neither write
// nor take job numbers from. Once the hive can be written again, the jobs submitted are all
// printed, and a running task manager ends on SIGTERM.
TEST_F(StoreProgramTest, AStartWithAReadOnlyHiveEndsAndTheNextStartPrintsEveryJob) {
  LpdPeer peer;
  use_peer(peer);
  const fs::path hive = root_->path() / "users" / (platform::identity::sid_of_uid(::geteuid()) + ".hive");
  ASSERT_TRUE(fs::exists(hive));
  // A first start records the user's runtime folder in the hive, as any earlier session has.
  platform::process::Child& earlier = start();
  ASSERT_TRUE(eventually(event_exists, 20s));
  ASSERT_FALSE(earlier.kill(SIGTERM));
  ASSERT_TRUE(exit_of(earlier));
  if (!set_immutable(hive, true)) GTEST_SKIP() << "this file system keeps no immutable flag";
  platform::process::Child& read_only = start();
  const auto ended = exit_of(read_only);
  ASSERT_TRUE(set_immutable(hive, false));
  ASSERT_TRUE(ended) << "it went on with a hive it cannot write";
  EXPECT_EQ(ended->code, 1);
  for (int i = 0; i < 3; ++i) submit_text("%!PS read-only " + std::to_string(i) + "\n");
  EXPECT_TRUE(eventually([&] { return all_in_state(3, kPrinted); }, 60s));
  platform::process::Child& last = start();
  ASSERT_TRUE(eventually(event_exists, 20s));
  EXPECT_FALSE(last.kill(SIGTERM));
  EXPECT_TRUE(exit_of(last)) << "SIGTERM was not honoured";
}

// The hive made read-only while the task manager sends (the hive and its write-ahead log made
// immutable while a job goes out): the entries it can no longer write end it as any refused
// report does, or SIGTERM does; it never hangs. The jobs stay pending, and a start once the
// hive can be written again prints every one.
TEST_F(StoreProgramTest, AHiveMadeReadOnlyWhileItRunsNeverHangsItAndTheNextStartPrintsEveryJob) {
  constexpr int kJobs = 3;
  LpdPeer peer(PeerScript{.read_rate = 4000});
  use_peer(peer);
  const fs::path hive = root_->path() / "users" / (platform::identity::sid_of_uid(::geteuid()) + ".hive");
  const std::vector<fs::path> files = {hive, fs::path(hive.string() + "-wal")};
  fs::rename(install_ / "jobwarden", install_ / "jobwarden.away");  // nothing takes them up yet
  for (int i = 0; i < kJobs; ++i)
    submit_text("%!PS read-only later " + std::to_string(i) + std::string(8000, '%') + "\n");
  fs::rename(install_ / "jobwarden.away", install_ / "jobwarden");
  platform::process::Child& sending = start();
  ASSERT_TRUE(eventually([&] { return peer.connections() >= 1; }));
  std::vector<fs::path> made_immutable;
  for (const fs::path& file : files)
    if (fs::exists(file) && set_immutable(file, true)) made_immutable.push_back(file);
  if (made_immutable.size() != files.size()) {
    for (const fs::path& file : made_immutable) set_immutable(file, false);
    GTEST_SKIP() << "this file system keeps no immutable flag";
  }
  std::error_code ec;
  std::optional<platform::process::ExitStatus> ended;
  eventually([&] { return (ended = sending.try_wait(ec)).has_value(); }, 15s);
  if (!ended) {
    EXPECT_FALSE(sending.kill(SIGTERM));
    ended = exit_of(sending);
  }
  for (const fs::path& file : files) ASSERT_TRUE(set_immutable(file, false));
  ASSERT_TRUE(ended) << "it hung on a hive it cannot write";

  platform::process::Child& next = start();
  EXPECT_TRUE(eventually([&] { return all_in_state(kJobs, kPrinted); }, 60s));
  std::set<std::string> delivered;
  for (const ReceivedJob& got : peer.jobs())
    if (got.complete) delivered.insert(got.data);
  EXPECT_EQ(delivered.size(), static_cast<std::size_t>(kJobs));
  EXPECT_FALSE(next.kill(SIGTERM));
  EXPECT_TRUE(exit_of(next));
}

// Seventy starts that send one job each, as a user who prints now and then: each job gets a
// number of its own, the next after the one before, so the range of 999 numbers wraps no
// sooner than after 999 jobs while the server may still hold the earlier ones. Most starts
// end when asked to, some at their own idle end, some killed: a start that sent one job took
// no number ahead that a kill could make the next start skip.
TEST_F(StoreProgramTest, JobNumbersGoOnFromStartToStartWithoutGaps) {
  constexpr int kRuns = 70;
  LpdPeer peer;
  use_peer(peer);
  for (int run = 0; run < kRuns; ++run) {
    submit_text("%!PS run " + std::to_string(run) + "\n");
    ASSERT_TRUE(eventually([&] { return all_in_state(run + 1, kPrinted); })) << run;
    if (run % 10 != 0) {
      std::uint32_t pid = 0;
      if (qsaIsTMRunning(&pid) == 1) ::kill(static_cast<pid_t>(pid), run % 3 == 0 ? SIGKILL : SIGTERM);
    }
    ASSERT_TRUE(eventually([] { return !running(); })) << run;
  }
  std::vector<int> numbers;
  for (const ReceivedJob& got : peer.jobs())
    if (got.complete) numbers.push_back(std::stoi(got.control_name.substr(3, 3)));
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kRuns));
  for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] % 999 + 1) << i;
}

// SIGTERM (a logout) while 100,000 jobs wait for a host that refuses every connection: the
// program ends within a second or two, whatever it was doing (reading the jobs, binding them,
// noting them pending), and every job stays pending for the next start. The bound below only
// guards against a hang; the time it took is printed.
TEST_F(StoreProgramTest, SigtermEndsItSoonWithAHundredThousandJobsPending) {
  constexpr std::uint32_t kJobs = 100000;
  key(reg::RootKey::CurrentUser, "Hosts\\0000000B").set_string("Address", "127.0.0.1");
  key(reg::RootKey::CurrentUser, "Destinations\\00000001")
      .set_dword("Port", platform::eventloop::testing::unused_port());  // nothing listens: refused
  const fs::path file = root_->path() / "doc.ps";
  std::ofstream(file) << "%!PS\n";
  reg::RegKey jobs_key = key(reg::RootKey::CurrentUser, "Jobs");
  {
    reg::Transaction transaction(jobs_key);
    for (std::uint32_t id = 0x10000; id < 0x10000 + kJobs; ++id) {
      reg::RegKey job;
      ASSERT_EQ(jobs_key.create(hex8(id), job), reg::Status::Ok);
      write_submitted_job(job, "doc", file.string());
    }
    ASSERT_EQ(transaction.commit(), reg::Status::Ok);
  }
  for (const auto after : {300ms, 1500ms, 6000ms}) {  // while it reads; while it binds; once it has bound them
    SCOPED_TRACE(after.count());
    platform::process::Child& child = start();
    std::this_thread::sleep_for(after);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_FALSE(child.kill(SIGTERM));
    const std::optional<platform::process::ExitStatus> status = exit_of(child);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    std::printf("ended %.2f s after SIGTERM, %.1f s after the start\n", seconds, seconds + after.count() / 1000.0);
    ASSERT_TRUE(status) << "still running 20 s after SIGTERM";
    EXPECT_EQ(status->code, 0);
  }
  // The last job was never tried: still pending, sent at the next start.
  EXPECT_EQ(state(0x10000 + kJobs - 1), static_cast<std::uint32_t>(QSA_JOB_SUBMITTED));
}

}  // namespace
}  // namespace jobwarden::testing
