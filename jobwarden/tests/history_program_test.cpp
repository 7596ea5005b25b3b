// The real jobwarden program and what a job's history keeps while the same things keep
// happening to it: a job failing over between two hosts, a printer that reports every page.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "common/status_messages.h"
#include "jobwarden/tests/library_reads.h"
#include "jobwarden/tests/pjl/pjl_peer.h"
#include "jobwarden/tests/program_fixture.h"
#include "platform/files/unique_fd.h"
#include "spoolcore/spoolcore.h"

namespace jobwarden::testing {
namespace {

using namespace std::chrono_literals;
namespace msg = pellanor::common::msg;
namespace reg = platform::registry;

// A loopback port that refuses every connection: bound, never listening, kept while it lives.
class RefusingPort {
 public:
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  std::uint16_t port() const { return port_; }

 private:
  platform::files::UniqueFd fd_;
  std::uint16_t port_ = 0;
};

// The entries of a job's history with their texts.
struct TextEntry {
  std::uint32_t category, code, host;
  std::string text;
};
std::vector<TextEntry> history_with_texts(std::uint32_t job) {
  std::vector<TextEntry> out;
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records_for(qsaGetJobStatus, job);
  for (const JobStatusEntry& e : buffer.records<JobStatusEntry>())
    out.push_back({e.Category, e.Code, e.Extra, e.Text ? e.Text : ""});
  return out;
}
// The history as lines, for a failure's message.
std::string history_text(std::uint32_t job) {
  std::string out;
  for (const TextEntry& e : history_with_texts(job))
    out += std::to_string(e.category) + " " + std::to_string(e.code) + " " + std::to_string(e.host) + " " +
           e.text.substr(0, 40) + "\n";
  return out;
}

class HistoryProgramTest : public ProgramTest {
 protected:
  // Host `host` at 127.0.0.1, and destination `destination` on it with the port and options.
  void destination_on(std::uint32_t destination, std::uint32_t host, std::uint32_t protocol, std::uint16_t port,
                      const std::string& options) {
    reg::RegKey host_key = key(reg::RootKey::CurrentUser, "Hosts\\" + hex8(host));
    host_key.set_string("Address", "127.0.0.1");
    host_key.set_dword("Timeout", 30);
    reg::RegKey key_of = key(reg::RootKey::CurrentUser, "Destinations\\" + hex8(destination));
    key_of.set_dword("Host", host);
    key_of.set_dword("Protocol", protocol);
    key_of.set_dword("Port", port);
    key_of.set_string("NameValuePairs", options);
  }
};

// A job failing over between two hosts that refuse it: every change of host is in its history,
// returns to the first host included, and every attempt's activation is stored, so the library
// announces each one (the status window warns after eleven of them).
TEST_F(HistoryProgramTest, AJobFailingOverBetweenTwoHostsKeepsEveryChangeAndEveryActivation) {
  RefusingPort first, second;
  destination_on(1, 11, 1, first.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  destination_on(2, 12, 1, second.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  key(reg::RootKey::CurrentUser, "Queues\\00000064").set_string("Destinations", "00000001;00000002");
  const std::uint32_t job = submit();
  const auto changes = [&] {
    int changed = 0;
    std::uint32_t last = 0;
    for (const Entry& e : job_history(job)) {
      if (e.category != D || e.code != msg::kScheduled) continue;
      changed += last != 0 && e.host != last;
      last = e.host;
    }
    return changed;
  };
  EXPECT_TRUE(eventually([&] { return changes() >= 12; }, 120s)) << history_text(job);
  std::uint32_t pid = 0;
  if (qsaIsTMRunning(&pid) == 1) ::kill(static_cast<pid_t>(pid), SIGKILL);
  int activations = 0, attempts_stored = 0;
  for (const Entry& e : job_history(job)) {
    activations += e.category == I && e.code == msg::kActivated;
    attempts_stored += e.category == D && e.code == msg::kScheduled;
  }
  // Each attempt activates its host once; those that repeat the one before on the same host
  // keep only their activation.
  EXPECT_GE(activations, attempts_stored);
  EXPECT_GE(activations, 13);
}

// A job retried on a host that refuses it, its repeated entries counted, when the program is
// asked to end: the count is stored with the job's release, not lost with the program.
TEST_F(HistoryProgramTest, WhatWasCountedIsStoredWhenTheProgramEnds) {
  RefusingPort refusing;
  destination_on(1, 11, 1, refusing.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  const std::uint32_t job = submit();
  ASSERT_TRUE(eventually([&] { return count_of(job, {I, msg::kActivated}) >= 4; }, 60s)) << history_text(job);
  std::uint32_t pid = 0;
  ASSERT_EQ(qsaIsTMRunning(&pid), 1);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(eventually([] { return !running(); }));
  const std::vector<TextEntry> history = history_with_texts(job);
  const int attempts = count_of(job, {I, msg::kActivated});
  const auto count = std::find_if(history.begin(), history.end(), [](const TextEntry& e) {
    return e.category == I && e.code == msg::kRepeatsNotStored;
  });
  ASSERT_NE(count, history.end());
  // Every attempt after the first left out at least its scheduling.
  EXPECT_GE(std::stoi(count->text), attempts - 1);
  EXPECT_EQ(count_of(job, {I, msg::kPendingAtShutdown}), 1);
  EXPECT_EQ(state(job), 0u);
}

// The same run killed: the counts it kept as they doubled are stored by the next start, ahead
// of the job's next run, so the history says at least half of what the killed run left out.
TEST_F(HistoryProgramTest, WhatWasCountedBeforeAKillIsStoredByTheNextStart) {
  RefusingPort refusing;
  destination_on(1, 11, 1, refusing.port(), "LPDAN_queue_name=lp;LPDAN_print_format=postscript");
  const std::uint32_t job = submit();
  ASSERT_TRUE(eventually([&] { return count_of(job, {I, msg::kActivated}) >= 5; }, 90s)) << history_text(job);
  std::uint32_t pid = 0;
  ASSERT_EQ(qsaIsTMRunning(&pid), 1);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(eventually([] { return !running(); }));
  const std::size_t before_restart = history_with_texts(job).size();
  // Every attempt after the first left out at least its scheduling.
  const int left_out = count_of(job, {I, msg::kActivated}) - 1;
  EXPECT_EQ(count_of(job, {I, msg::kRepeatsNotStored}), 0) << "nothing was stored at the kill";

  platform::process::Child& next = start();
  std::optional<TextEntry> count;
  ASSERT_TRUE(eventually([&] {
    const std::vector<TextEntry> history = history_with_texts(job);
    for (std::size_t i = before_restart; i < history.size(); ++i)
      if (history[i].category == I && history[i].code == msg::kRepeatsNotStored) count = history[i];
    return count.has_value();
  })) << history_text(job);
  EXPECT_GE(std::stoi(count->text), left_out / 2);
  EXPECT_FALSE(next.kill(SIGTERM));
  EXPECT_TRUE(exit_of(next));
}

// A printer reporting 40 pages: the history keeps a bounded number of page reports, and the
// printer's word that the job started and ended, its outcome, always.
TEST_F(HistoryProgramTest, APrintersReportOfTheJobsEndIsStoredBehindAnyNumberOfPageReports) {
  const std::string start = "@PJL USTATUS JOB\r\nSTART\r\nNAME={name}\r\n\f";
  const std::string end = "@PJL USTATUS JOB\r\nEND\r\nNAME={name}\r\nPAGES=40\r\n\f";
  std::string pages;
  for (int page = 1; page <= 40; ++page) pages += "@PJL USTATUS PAGE\r\n" + std::to_string(page) + "\r\n\f";
  PjlPeer printer({.replies = {{.after = "@PJL EOJ NAME={name}\r\n", .send = start + pages + end}}});
  key(reg::RootKey::LocalMachine, "Protocols\\00000002").set_dword("Port", 9100);
  destination_on(1, 11, 2, printer.port(), "JDAN_page_status=yes");
  const std::uint32_t job = submit();
  ASSERT_TRUE(eventually([&] { return state(job) == QSA_JOB_PRINTED; }, 60s));
  ASSERT_TRUE(eventually([] { return !running(); }, 20s));
  int reports = 0;
  bool started = false, ended = false;
  for (const TextEntry& e : history_with_texts(job)) {
    if (e.category != I || e.code != msg::kPrinterStatus) continue;
    ++reports;
    // The stored text keeps the lines, not the carriage returns.
    const bool job_report = e.text.starts_with("@PJL USTATUS JOB");
    started = started || (job_report && e.text.find("START") != std::string::npos);
    ended = ended || (job_report && e.text.find("END") != std::string::npos);
  }
  EXPECT_TRUE(started) << history_text(job);
  EXPECT_TRUE(ended);
  EXPECT_LE(reports, 34);
}

}  // namespace
}  // namespace jobwarden::testing
