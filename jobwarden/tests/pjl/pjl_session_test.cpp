// The direct TCP session against a small printer over real loopback sockets and a real job
// library: the exact bytes of the wrapped job, the printer's messages in the history, and a
// printer that hangs up or falls silent.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/status_messages.h"
#include "jobwarden/pjl/pjl_job.h"
#include "jobwarden/pjl/pjl_message.h"
#include "jobwarden/tests/lpd/lpd_fixture.h"
#include "jobwarden/tests/pjl/pjl_peer.h"
#include "platform/text/utf8.h"

namespace jobwarden::testing {

namespace msg = pellanor::common::msg;

namespace {

const std::string kUel = "\x1b%-12345X";
const std::string kUelPjl = kUel + "@PJL \r\n";

TEST(PjlMessages, ThePrintersBytesAreCutAtFormFeeds) {
  struct Case {
    std::string text;
    std::vector<std::string> messages;
    std::string left;
  } cases[] = {
      {"@PJL ECHO a\r\n\f@PJL USTATUS JOB\r\nEND\r\n\f", {"@PJL ECHO a\r\n", "@PJL USTATUS JOB\r\nEND\r\n"}, ""},
      {"@PJL USTATUS PAGE\r\nPAGE=1", {}, "@PJL USTATUS PAGE\r\nPAGE=1"},  // its form feed is still to come
      {"noise@PJL ECHO b\r\n\f", {"noise", "@PJL ECHO b\r\n"}, ""},
      {"ab\f", {"ab"}, ""},
      {"plain text without a prefix", {"plain text without a prefix"}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    pjl::PjlReceiveText text;
    text.append(c.text);
    std::vector<std::string> got;
    while (std::optional<std::string> m = text.next()) got.push_back(*m);
    EXPECT_EQ(got, c.messages);
    EXPECT_EQ(text.size(), c.left.size());
  }
  EXPECT_TRUE(pjl::matches_lines("@PJL USTATUS PAGE", "@PJL USTATUS PAGE \r\nPAGE=3\r\n"));
  EXPECT_FALSE(pjl::matches_lines("@PJL USTATUS JOB\r\nSTART", "@PJL USTATUS JOB\r\nEND\r\n"));
  EXPECT_TRUE(pjl::is_device_notice("@PJL USTATUS DEVICE\r\nCODE=30010\r\n"));
  EXPECT_FALSE(pjl::is_device_notice("@PJL USTATUS DEVICE\r\nCODE=10001\r\n"));
}

// The document's part of the job name is cut at a character boundary: the PJL line stays
// well-formed UTF-8 whatever the name's length.
TEST(PjlJobName, IsCutAtACharacterBoundary) {
  for (std::size_t leading = 20; leading <= 30; ++leading) {
    const std::string name = pjl::MakePjlJobName(std::string(leading, 'a') + "\xc3\xa9\xe2\x80\xa6\xc3\xa9", 0, 7);
    EXPECT_TRUE(platform::text::is_valid_utf8(name)) << leading;
    EXPECT_TRUE(name.ends_with(" " + pjl::utc_text(0) + " 7\"")) << name;
  }
}

TEST(PjlJobName, NeitherQuotesNorControlBytesReachTheCommandLine) {
  const std::string name = pjl::MakePjlJobName("a\"b\r\n@PJL RESET\x1b" + std::string(40, 'x'), 0, 7);
  EXPECT_EQ(name, "\"ab@PJL RESET" + std::string(15, 'x') + " " + pjl::utc_text(0) + " 7\"");
}

class PjlSessionTest : public LpdSessionTest {
 protected:
  void add_pjl_destination(std::uint16_t port, const std::string& options, std::uint32_t timeout = 30) {
    add_destination(1, 11, 2, options);
    add_host(11, timeout);
    user_key("Hosts\\" + hex8(11)).set_string("Address", "127.0.0.1");
    user_key("Destinations\\" + hex8(1)).set_dword("Port", port);
    add_queue(100, {1});
  }
  static std::string name_in(const std::string& wire) {
    const std::size_t at = wire.find("@PJL JOB NAME=");
    if (at == std::string::npos) return {};
    const std::size_t end = wire.find("\r\n", at);
    return wire.substr(at + 14, end - at - 14);
  }
  bool run_until_code(std::uint32_t job, std::uint32_t code, int seconds = 20) {
    return run_until(
        [&] {
          const std::vector<std::uint32_t> seen = codes(job);
          return std::find(seen.begin(), seen.end(), code) != seen.end();
        },
        seconds);
  }
};

const std::string kStart = "@PJL USTATUS JOB\r\nSTART\r\nNAME={name}\r\n\f";
const std::string kEnd = "@PJL USTATUS JOB\r\nEND\r\nNAME={name}\r\n\f";
const std::string kEoj = "@PJL EOJ NAME={name}\r\n";

// The wire carries exactly the PJL header, the document and the trailer.
TEST_F(PjlSessionTest, TheWireCarriesTheJobWrappedInPjlByteExact) {
  const std::string data = "%!PS\n" + std::string(20000, 'x') + "\nshowpage\n";
  struct Case {
    const char* what;
    std::string options;
    PjlScript script;
    std::function<std::string(const std::string& name)> wire;
  } cases[] = {
      {"no options",
       "",
       {},
       [&](const std::string& n) {
         return kUelPjl + "@PJL JOB NAME=" + n + "\r\n" + kUel + data + kUelPjl + "@PJL EOJ NAME=" + n + "\r\n" + kUel;
       }},
      {"personality auto, empty opmsg",
       "JDAN_personality=Auto;JDAN_opmsg=",
       {},
       [&](const std::string& n) {
         return kUelPjl + "@PJL JOB NAME=" + n + "\r\n" + kUel + data + kUelPjl + "@PJL EOJ NAME=" + n + "\r\n" + kUel;
       }},
      {"personality and opmsg",
       "JDAN_personality=PCL;JDAN_opmsg=Hello there",
       {},
       [&](const std::string& n) {
         return kUelPjl + "@PJL JOB NAME=" + n + "\r\n" + "@PJL OPMSG DISPLAY=\"Hello there\"\r\n" +
                "@PJL ENTER LANGUAGE=PCL\r\n" + data + kUelPjl + "@PJL EOJ NAME=" + n + "\r\n" + kUel;
       }},
      {"hostile personality and opmsg",
       "JDAN_personality=PCL\r\n@PJL RESET\x1b%-12345X;JDAN_opmsg=Hi\"\r\n@PJL ECHO \x1b%-12345X",
       {},
       [&](const std::string& n) {
         return kUelPjl + "@PJL JOB NAME=" + n + "\r\n" + "@PJL OPMSG DISPLAY=\"Hi@PJL ECHO %-12345X\"\r\n" +
                "@PJL ENTER LANGUAGE=PCL@PJL RESET%-12345X\r\n" + data + kUelPjl + "@PJL EOJ NAME=" + n + "\r\n" + kUel;
       }},
      {"verbose device and page status",
       "JDAN_device_status=VERBOSE;JDAN_page_status=yes",
       {.replies = {{.after = kEoj, .send = kStart + kEnd}}},
       [&](const std::string& n) {
         return kUelPjl + "@PJL USTATUS JOB = ON\r\n@PJL USTATUS PAGE = ON\r\n@PJL USTATUS DEVICE = VERBOSE\r\n" +
                "@PJL JOB NAME=" + n + "\r\n" + kUel + data + kUelPjl + "@PJL EOJ NAME=" + n + "\r\n" +
                "@PJL USTATUSOFF\r\n" + kUel;
       }},
      {"variables",
       "JDAN_variables=yes",
       {.echo = true, .replies = {}},
       [&](const std::string& n) {
         return kUelPjl + "@PJL ECHO start " + n + "\r\n" + "@PJL INFO VARIABLES\r\n" + "@PJL JOB NAME=" + n + "\r\n" +
                kUel + data + kUelPjl + "@PJL EOJ NAME=" + n + "\r\n" + kUel;
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    PjlPeer peer(c.script);
    add_pjl_destination(peer.port(), c.options);
    const std::uint32_t job = submit_bytes(100, data);
    start_lpd_app();
    ASSERT_TRUE(run_until_final(job));
    EXPECT_EQ(state(job), kPrinted);
    ASSERT_TRUE(run_until([&] { return peer.received().size() == 1 && peer.received()[0].ends_with(kUel); }));
    const std::string wire = peer.received()[0];
    const std::string name = name_in(wire);
    ASSERT_TRUE(name.starts_with("\"doc.ps ")) << wire.substr(0, 200);
    EXPECT_EQ(wire, c.wire(name));
  }
}

TEST_F(PjlSessionTest, ABannerPageGoesBeforeTheDocumentWithCleanInserts) {
  PjlPeer peer;
  add_pjl_destination(peer.port(),
                      "AN_print_banner=yes;AN_banner_user=al\r\nice\x1b"
                      "E;AN_banner_class=ops");
  const std::uint32_t job = submit_bytes(100, "DATA");
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  ASSERT_TRUE(run_until([&] { return peer.received().size() == 1 && peer.received()[0].ends_with(kUel); }));
  const std::string wire = peer.received()[0];
  const std::string name = name_in(wire);
  // The banner's date is the job name's: both are taken at the same moment.
  const std::string date = name.substr(8, name.rfind(' ') - 8);
  const std::string banner = pjl::banner_page({"aliceE", "ops", date});
  EXPECT_NE(banner.find("Name:\x1b*p900XaliceE\x1b*p653Y"), std::string::npos);
  EXPECT_EQ(wire, kUelPjl + "@PJL JOB NAME=" + name + "\r\n" + banner + kUelPjl + "@PJL RESET\r\n" + kUel + "DATA" +
                      kUelPjl + "@PJL EOJ NAME=" + name + "\r\n" + kUel);
}

// Every message of the job, once it has started, is an Information entry 244 in its order;
// noise, another job's start and a message still waiting for its form feed are not.
TEST_F(PjlSessionTest, ThePrintersMessagesLandInTheHistory) {
  const std::string page = "@PJL USTATUS PAGE\r\nPAGE=1\r\n\f";
  const std::string device = "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\n\f";
  PjlScript script{.replies = {
                       {.after = "@PJL JOB NAME=", .send = "noise@PJL USTATUS JOB\r\nSTART\r\nNAME=\"other\"\r\n\f"},
                       {.after = kEoj, .send = kStart + page + device, .split = true},
                       {.after = "@PJL EOJ NAME=", .send = kEnd + "@PJL USTATUS PAGE\r\nPAGE=2"},
                   }};
  PjlPeer peer(script);
  add_pjl_destination(peer.port(), "JDAN_device_status=verbose;JDAN_page_status=yes");
  const std::uint32_t job = submit_bytes(100, "DATA");
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  const std::string name = name_in(peer.received().at(0));
  // Stored as text: lines end with a line feed alone.
  auto strip = [&](std::string s) {
    for (std::size_t at; (at = s.find("{name}")) != std::string::npos;) s.replace(at, 6, name);
    for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
    return s.substr(0, s.size() - 1);
  };
  EXPECT_EQ(texts(job, msg::kPrinterStatus),
            (std::vector<std::string>{strip(kStart), strip(page), strip(device), strip(kEnd)}));
}

TEST_F(PjlSessionTest, ADeviceNoticeEndsTheJobWatcher) {
  PjlPeer peer({.replies = {{.after = kEoj, .send = kStart + "@PJL USTATUS DEVICE\r\nCODE=30010\r\n\f"}}});
  add_pjl_destination(peer.port(), "JDAN_job_status=YES");
  const std::uint32_t job = submit_bytes(100, "DATA");
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
  ASSERT_TRUE(run_until([&] { return peer.received().at(0).ends_with("@PJL USTATUSOFF\r\n" + kUel); }));
}

// A printer that hangs up after it has the whole job: Warning 200 and the job fails for good,
// never sent twice. One that hangs up before: 226, and the job is tried again.
TEST_F(PjlSessionTest, APrinterThatHangsUpEndsTheSession) {
  {
    PjlPeer peer({.replies = {{.after = kEoj, .send = kStart, .close = true}}});
    add_pjl_destination(peer.port(), "JDAN_job_status=yes");
    const std::uint32_t job = submit_bytes(100, "DATA");
    start_lpd_app();
    ASSERT_TRUE(run_until_final(job));
    EXPECT_EQ(state(job), kFailed);
    EXPECT_EQ(texts(job, msg::kSocketTimedOut).size(), 1u);
    run_until([] { return false; }, 1);
    EXPECT_EQ(peer.connections(), 1);
  }
  TearDown();
  SetUp();
  PjlPeer peer({.replies = {{.after = "@PJL JOB NAME=", .send = "", .close = true}}});
  add_pjl_destination(peer.port(), "");
  const std::uint32_t job = submit_bytes(100, std::string(32 << 20, 'x'));
  start_lpd_app();
  ASSERT_TRUE(run_until_code(job, msg::kSocketGoalFailed));
  EXPECT_NE(state(job), kFailed);
  EXPECT_NE(state(job), kPrinted);
}

// The host's time-out measures silence: a printer that keeps talking past it keeps its
// connection; one that falls silent is cut off, and the job is tried again.
TEST_F(PjlSessionTest, TheTimeOutMeasuresThePrintersSilence) {
  PjlPeer peer;
  add_pjl_destination(peer.port(), "JDAN_job_status=yes", 5);
  const std::uint32_t job = submit_bytes(100, "DATA");
  start_lpd_app();
  auto wire_has = [&](const std::string& text) {
    return run_until([&] { return !peer.received().empty() && peer.received()[0].find(text) != std::string::npos; });
  };
  ASSERT_TRUE(wire_has("@PJL EOJ NAME="));
  const std::string name = name_in(peer.received()[0]);
  auto with_name = [&](std::string s) { return s.replace(s.find("{name}"), 6, name); };
  clock_->advance_ms(4000);
  peer.Say(with_name(kStart));
  ASSERT_TRUE(run_until([&] { return texts(job, msg::kPrinterStatus).size() == 1; }));
  clock_->advance_ms(4000);
  run_until([] { return false; }, 1);
  EXPECT_TRUE(texts(job, msg::kSocketTimedOut).empty());
  peer.Say(with_name(kEnd));
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kPrinted);
}

// A printer that took every byte and never reports the job's end (silent, or reporting another
// job) ends the job once: Failed with a Warning that names the missing report, never sent again.
TEST_F(PjlSessionTest, APrinterThatNeverReportsTheEndGetsTheJobOnce) {
  const std::string other = "@PJL USTATUS JOB\r\nEND\r\nNAME=\"another job\"\r\n\f";
  for (const std::string& talk : {std::string(), other}) {
    SCOPED_TRACE(talk.empty() ? "silent" : "another job's end");
    TearDown();
    SetUp();
    PjlPeer peer({.replies = {{.after = kEoj, .send = talk}}});
    add_pjl_destination(peer.port(), "JDAN_job_status=yes", 5);
    const std::string data(1 << 20, 'j');
    const std::uint32_t job = submit_bytes(100, data);
    start_lpd_app();
    ASSERT_TRUE(run_until(
        [&] { return !peer.received().empty() && peer.received()[0].find("@PJL EOJ") != std::string::npos; }));
    ASSERT_TRUE(run_while_time_passes([&] { return is_final(job); }, 2000, 30));
    EXPECT_EQ(state(job), kFailed);
    EXPECT_TRUE(has_entry(job, {W, msg::kNoEndOfJobReport, 11}));
    EXPECT_EQ(texts(job, msg::kSocketTimedOut).size(), 1u);
    run_until([] { return false; }, 1);
    EXPECT_EQ(peer.connections(), 1);
  }
}

// Without read-back the job counts as printed only once the printer has acknowledged every
// byte: one that hangs up in the middle has not printed it, one that takes it all and keeps the
// connection open has.
TEST_F(PjlSessionTest, WithoutReadBackTheJobIsPrintedOnlyWhenThePrinterHasEveryByte) {
  const std::string data(1 << 20, 'h');
  {
    PjlPeer peer({.hang_up_after = 1000});
    add_pjl_destination(peer.port(), "");
    const std::uint32_t job = submit_bytes(100, data);
    start_lpd_app();
    auto has_code = [&](std::uint32_t code) {
      const std::vector<std::uint32_t> seen = codes(job);
      return std::find(seen.begin(), seen.end(), code) != seen.end();
    };
    ASSERT_TRUE(run_while_time_passes([&] { return has_code(msg::kSocketGoalFailed); }, 1000, 60));
    EXPECT_NE(state(job), kPrinted);
    EXPECT_FALSE(has_code(msg::kSocketGoalAchieved));
    EXPECT_EQ(peer.whole_jobs(data), 0);
  }
  TearDown();
  SetUp();
  PjlPeer peer({.stay_open = true});
  add_pjl_destination(peer.port(), "");
  const std::uint32_t job = submit_bytes(100, data);
  start_lpd_app();
  ASSERT_TRUE(run_while_time_passes([&] { return is_final(job); }, 1000, 60));
  EXPECT_EQ(state(job), kPrinted);
  // The printer's socket holds every byte once the job is Printed; the peer's thread reads them
  // from it a moment later.
  EXPECT_TRUE(run_until([&] { return peer.whole_jobs(data) == 1; }, 10));
  EXPECT_EQ(peer.connections(), 1);
}

// The peak resident memory of this process, where the task manager runs, since the last reset.
long peak_resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool has_control_byte(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
  return false;
}

// A printer that starts a message and never ends it, sending megabytes: the message is dropped
// past its limit with one diagnostic, memory stays flat, the talk is no answer, so the silence
// time-out still ends the job (it has every byte: once, for good).
TEST_F(PjlSessionTest, AMessageWithoutEndCostsNoMemoryAndIsNoAnswer) {
  PjlPeer peer({.replies = {{.after = kEoj, .send = kStart + "@PJL \x1b[31m", .flood = 64 << 20}}});
  add_pjl_destination(peer.port(), "JDAN_job_status=yes", 5);
  const std::uint32_t job = submit_bytes(100, "DATA");
  reset_peak_resident();
  const long before = peak_resident_kb();
  ASSERT_GT(before, 0);
  start_lpd_app();
  ASSERT_TRUE(run_while_time_passes([&] { return is_final(job); }, 2000, 100, 200));
  EXPECT_EQ(state(job), kFailed);
  EXPECT_TRUE(has_entry(job, {W, msg::kNoEndOfJobReport, 11}));
  EXPECT_EQ(texts(job, msg::kPrinterMessageTooLong), std::vector<std::string>{"65536"});
  // Far below what keeping the talk would take (the start of the task manager counts too).
  EXPECT_LT(peak_resident_kb() - before, 24 * 1024) << "kB more at the peak";
  for (std::uint32_t code : codes(job))
    for (const std::string& text : texts(job, code)) EXPECT_FALSE(has_control_byte(text)) << code;
  EXPECT_EQ(peer.connections(), 1);
}

// An abort while the job watcher waits ends the conversation at once.
TEST_F(PjlSessionTest, AnAbortEndsTheConversation) {
  PjlPeer peer;
  add_pjl_destination(peer.port(), "JDAN_job_status=yes");
  const std::uint32_t job = submit_bytes(100, "DATA");
  start_lpd_app();
  ASSERT_TRUE(
      run_until([&] { return !peer.received().empty() && peer.received()[0].find("@PJL EOJ") != std::string::npos; }));
  command(TM_CMD_ABORT_JOB, job);
  ASSERT_TRUE(run_until([&] { return state(job) == 6 || state(job) == kFailed; }));
  std::vector<std::uint32_t> ending;
  for (std::uint32_t code : codes(job))
    if (code == msg::kConnectionAborted || code == msg::kConnectionWasAborted) ending.push_back(code);
  EXPECT_EQ(ending,
            (std::vector<std::uint32_t>{msg::kConnectionAborted, msg::kConnectionWasAborted, msg::kConnectionAborted}));
}

TEST_F(PjlSessionTest, AnEmptyPrintFileFailsTheJobWithoutAConnection) {
  PjlPeer peer;
  add_pjl_destination(peer.port(), "");
  const std::uint32_t job = submit_bytes(100, "");
  start_lpd_app();
  ASSERT_TRUE(run_until_final(job));
  EXPECT_EQ(state(job), kFailed);
  const std::vector<std::uint32_t> seen = codes(job);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 257u), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 202u), seen.end());
  EXPECT_EQ(peer.connections(), 0);
}

}  // namespace
}  // namespace jobwarden::testing
