// Msgrelay and Noticeshow as the processes they are. Without a display their boxes are
// "INFO: caption: text" lines on stderr, and a Msgrelay started by Noticeshow writes to the
// stderr of the Noticeshow that started it: so a line in the first launcher's file shows
// which server showed a later text.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "notify/msgrelay/msgboxer.h"
#include "platform/com/local_server.h"
#include "platform/identity/credentials.h"
#include "platform/ipc/runtime_location.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "testing/state_root.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The test's environment without a display.
std::vector<std::string> headless_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("QT_QPA_PLATFORM="))
      continue;
    entries.emplace_back(text);
  }
  return entries;
}

class ProgramsTest : public ::testing::Test {
 protected:
  // Runs a program to its end with stderr into `err`; its exit code, or -1.
  int run(std::vector<std::string> argv, const fs::path& err,
          std::optional<platform::identity::Credentials> as = std::nullopt) {
    platform::process::SpawnOptions options;
    options.argv = std::move(argv);
    options.environment = as ? as->environment : headless_environment();
    options.credentials = std::move(as);
    int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A server started on the way outlives the run: it must not hold the test's own output.
    options.stdin_fd = options.stdout_fd = platform::process::kNullStream;
    options.stderr_fd = fd;
    std::error_code ec;
    auto child = platform::process::spawn(options, ec);
    ::close(fd);
    if (!child) return -1;
    auto status = child->wait(ec);
    return status && status->exited() ? status->code : -1;
  }
  fs::path file(const char* name) const { return root_.path() / name; }
  fs::path endpoint() const {
    fs::path folder;
    platform::ipc::recorded_runtime_folder(::geteuid(), true, folder);
    return folder / platform::com::class_endpoint_name(msgrelay::msgboxer_clsid());
  }
  bool server_gone_within(std::chrono::seconds limit) const {
    for (auto give_up = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < give_up;) {
      if (!fs::exists(endpoint())) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  platform::testing::ScopedStateRoot root_{"notify-programs"};
};

TEST_F(ProgramsTest, NoticeshowStartsMsgrelayReusesItAndStartsItAgainOnceItEnded) {
  ASSERT_EQ(run({MSGRELAY_PROGRAM, "/RegServer"}, file("reg.err")), 0) << read_file(file("reg.err"));

  ASSERT_EQ(run({NOTICESHOW_PROGRAM, "$$first"}, file("a.err")), 0) << read_file(file("a.err"));
  // A switch at the end of a text is part of the text.
  ASSERT_EQ(run({NOTICESHOW_PROGRAM, "$$second /UnregServer"}, file("b.err")), 0) << read_file(file("b.err"));
  EXPECT_EQ(read_file(file("a.err")),
            "INFO: Pellanor Notification: first\nINFO: Pellanor Notification: second /UnregServer\n");
  EXPECT_EQ(read_file(file("b.err")), "");
  platform::registry::RegKey key;
  EXPECT_EQ(platform::registry::open_key(platform::registry::RootKey::ClassesRoot,
                                         "CLSID\\" + msgrelay::msgboxer_clsid().text(),
                                         platform::registry::Access::Read, key),
            platform::registry::Status::Ok);

  // Five idle seconds end the server; the next text starts another one.
  ASSERT_TRUE(server_gone_within(20s));
  ASSERT_EQ(run({NOTICESHOW_PROGRAM, "$$third"}, file("c.err")), 0) << read_file(file("c.err"));
  EXPECT_EQ(read_file(file("c.err")), "INFO: Pellanor Notification: third\n");
}

TEST_F(ProgramsTest, FailuresEndWithExitCodeOneAndTheirCode) {
  EXPECT_EQ(run({NOTICESHOW_PROGRAM}, file("none.err")), 0);  // no text: nothing to do
  EXPECT_EQ(read_file(file("none.err")), "");

  EXPECT_EQ(run({NOTICESHOW_PROGRAM, "$$nobody serves this"}, file("unreg.err")), 1);
  EXPECT_EQ(read_file(file("unreg.err")),
            "INFO: Unable to Create MsgBoxer CoClass: The class is not registered.\n"
            "Noticeshow: the text could not be shown: 0x80040154 The class is not registered.\n");

  // A machine hive that is no database: registration fails with the registry's code.
  { std::ofstream(root_.path() / "machine.hive") << "not a hive, not at all, and long enough to be read"; }
  EXPECT_EQ(run({MSGRELAY_PROGRAM, "-regserver"}, file("bad.err")), 1);
  EXPECT_NE(read_file(file("bad.err")).find("Msgrelay: registration failed: 0x800703F1"), std::string::npos)
      << read_file(file("bad.err"));
}

TEST_F(ProgramsTest, OnlyRootRegisters) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  // The other user needs a program and a state root it can reach; the build folder may be
  // closed to it.
  char pattern[] = "/tmp/pellanor-notify-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const fs::path stage = pattern;
  ::chmod(pattern, 0755);
  fs::copy_file(MSGRELAY_PROGRAM, stage / "msgrelay");
  ::setenv("PELLANOR_ROOT", pattern, 1);
  platform::registry::RegKey made;
  ASSERT_EQ(platform::registry::create_key(platform::registry::RootKey::ClassesRoot, "AppID", made),
            platform::registry::Status::Ok);

  std::error_code ec;
  auto nobody = platform::identity::credentials_of_uid(65534, ec);
  ASSERT_TRUE(nobody) << ec.message();
  EXPECT_EQ(run({(stage / "msgrelay").string(), "/RegServer"}, stage / "err", nobody), 1);
  EXPECT_EQ(read_file(stage / "err"),
            "Msgrelay: registration failed: 0x80070005 Access denied.\n"
            "Msgrelay: this writes the machine registry (HKEY_CLASSES_ROOT): run it as root.\n");
  platform::registry::RegKey key;
  EXPECT_EQ(platform::registry::open_key(platform::registry::RootKey::ClassesRoot, "AppID\\Msgrelay.EXE",
                                         platform::registry::Access::Read, key),
            platform::registry::Status::NotFound);
  fs::remove_all(stage);
}

}  // namespace
