// Hookport as a process against a private cupsd: installing the monitor and its port,
// removing them with every printer moved off the port, and its failures.

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "install/hookport/tests/installation_fixture.h"
#include "spoolcore/private/monitor_port.h"

namespace install_testing {
namespace {

// The tests read the monitor's record under this key: "Driver" holds the library path and "1" the
// port name.
constexpr const char* kMonitorKey = spoolcore::monitor_port::kMonitorKey.data();

class HookportTest : public InstallationTest {
 protected:
  // An ASSERT inside this helper only returns from the helper, so the test goes on after a failed
  // install.
  void install() {
    auto installed = run("hookport", {"-AP"});
    ASSERT_EQ(installed.code, 0) << installed.output;
  }
  // The file is read in binary so that two files compare byte for byte.
  static std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns true when the key opens. Driver is filled only when a pointer is given, and a failed
  // read leaves it unchanged.
  static bool monitor_recorded(std::string* driver = nullptr) {
    reg::RegKey key;
    if (reg::open_key(reg::RootKey::LocalMachine, kMonitorKey, reg::Access::Read, key) != reg::Status::Ok) return false;
    if (driver) key.get_string("Driver", *driver);
    return true;
  }
};

TEST_F(HookportTest, InstallPutsTheBackendInPlaceAndCupsOffersThePort) {
  install();
  struct stat info {};
  // lstat rather than stat, so a symlink in place of the backend fails the S_ISREG check.
  ASSERT_EQ(::lstat(backend_file().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // Masking with 07777 keeps the setuid, setgid and sticky bits too, so 0700 also means none of
  // them is set.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, 0u);
  std::string driver;
  ASSERT_TRUE(monitor_recorded(&driver));
  EXPECT_EQ(driver, (install_ / "libportcatcher.so").string());
  reg::RegKey key;
  std::string port;
  ASSERT_EQ(reg::open_key(reg::RootKey::LocalMachine, kMonitorKey, reg::Access::Read, key), reg::Status::Ok);
  EXPECT_EQ(key.get_string("1", port), reg::Status::Ok);
  EXPECT_EQ(port, "Pella");

  auto devices = cupsd_.client({"lpinfo", "--include-schemes", "pellanor", "-v"});
  EXPECT_NE(devices.output.find("direct pellanor:/Pella"), std::string::npos) << devices.output;
  add_printer("accepted", "pellanor:/Pella");

  // Installing again replaces the monitor while no printer would lose its device.
  cupsd_.client({"lpadmin", "-x", "accepted"});
  auto again = run("hookport", {"/ap"});
  EXPECT_EQ(again.code, 0) << again.output;
}

// An upgrade: the new version's hookport -AP while printers print through the port.
TEST_F(HookportTest, InstallingAgainWhilePrintersUseThePortReplacesTheBackendInPlace) {
  install();
  // A printer moved onto the port keeps its earlier device, percent-encoded, in "was"; here that
  // device is copyto:/tmp.
  const std::string bound = "pellanor:/Pella?was=copyto%3A%2Ftmp";
  add_printer("bound", bound);
  {
    // Appending makes the installation's copy differ from the installed backend, so the equality
    // check below proves the backend was replaced.
    std::ofstream newer(install_ / "pellanor", std::ios::app | std::ios::binary);
    newer << "newer version";
  }
  auto again = run("hookport", {"-AP"});
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_EQ(read_all(backend_file()), read_all(install_ / "pellanor"));
  struct stat info {};
  ASSERT_EQ(::stat(backend_file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  // The printer keeps its device and keeps running, so the upgrade did not move it off the port.
  EXPECT_EQ(printer("bound")->device_uri, bound);
  EXPECT_FALSE(printer("bound")->stopped);
  std::string driver, port;
  ASSERT_TRUE(monitor_recorded(&driver));
  EXPECT_EQ(driver, (install_ / "libportcatcher.so").string());
  reg::RegKey key;
  ASSERT_EQ(reg::open_key(reg::RootKey::LocalMachine, kMonitorKey, reg::Access::Read, key), reg::Status::Ok);
  EXPECT_EQ(key.get_string("1", port), reg::Status::Ok);
  EXPECT_EQ(port, "Pella");

  // A backend that already is the same file (as the package installs it) is kept as it is.
  struct stat before {};
  ASSERT_EQ(::stat(backend_file().c_str(), &before), 0);
  ASSERT_EQ(run("hookport", {"-AP"}).code, 0);
  struct stat after {};
  ASSERT_EQ(::stat(backend_file().c_str(), &after), 0);
  // The inode is the same, so a backend already identical to the installation's copy was not
  // rewritten.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// An upgrade while the scheduler is stopped or reloading: nothing tells whether printers use
// the port, so the monitor is replaced in place and the upgrade completes.
TEST_F(HookportTest, InstallingAgainWhileTheSchedulerDoesNotAnswerReplacesTheBackendInPlace) {
  install();
  const std::string bound = "pellanor:/Pella?was=copyto%3A%2Ftmp";
  add_printer("bound", bound);
  {
    std::ofstream newer(install_ / "pellanor", std::ios::app | std::ios::binary);
    newer << "newer version";
  }
  // This points the clients at a socket nothing listens on, so hookport cannot ask the scheduler.
  // It is cleared right after, so the checks below reach the real scheduler.
  scheduler_ = "CUPS_SERVER=" + (cupsd_.folder() / "nobody-listens.sock").string();
  auto again = run("hookport", {"-AP"});
  scheduler_.clear();
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_EQ(read_all(backend_file()), read_all(install_ / "pellanor"));
  EXPECT_TRUE(monitor_recorded());
  EXPECT_EQ(printer("bound")->device_uri, bound);
  EXPECT_FALSE(printer("bound")->stopped);
}

TEST_F(HookportTest, RemovalGivesPrintersTheirDeviceAndPolicyBackOrStopsThemAndLeavesOthersAlone) {
  install();
  // "policy=default" in the query records the policy to restore. The printer is set to pellanor
  // first so the restore can be seen.
  add_printer("bound", "pellanor:/Pella?was=copyto%3A%2Ftmp&policy=default");
  ASSERT_EQ(cupsd_.client({"lpadmin", "-p", "bound", "-o", "printer-op-policy=pellanor"}).code, 0);
  // "PELLA" in capitals still counts as the port, so this printer, which has no earlier device, is
  // stopped.
  add_printer("plain", "pellanor:/PELLA");
  // This printer is not on the port and must come through unchanged.
  add_printer("other", "copyto:/var/tmp");

  auto removed = run("hookport", {"-DP"});
  ASSERT_EQ(removed.code, 0) << removed.output;
  EXPECT_EQ(printer("bound")->device_uri, "copyto:/tmp");
  EXPECT_EQ(printer("bound")->op_policy, "default");
  EXPECT_TRUE(printer("bound")->accepting);
  auto plain = printer("plain");
  EXPECT_TRUE(plain->stopped);
  EXPECT_FALSE(plain->accepting);
  EXPECT_NE(plain->state_message.find("choose a device"), std::string::npos) << plain->state_message;
  // A stopped printer that does not accept jobs refuses a new one.
  auto refused = cupsd_.client({"lp", "-d", "plain", "/etc/hostname"});
  EXPECT_NE(refused.code, 0) << refused.output;
  EXPECT_EQ(printer("other")->device_uri, "copyto:/var/tmp");
  EXPECT_FALSE(printer("other")->stopped);

  // After removal the backend file and the monitor record are gone, and the scheduler no longer
  // takes the scheme for a new printer.
  EXPECT_FALSE(fs::exists(backend_file()));
  EXPECT_FALSE(monitor_recorded());
  auto scheme = cupsd_.client({"lpadmin", "-p", "late", "-v", "pellanor:/Pella"});
  EXPECT_NE(scheme.code, 0) << scheme.output;
}

TEST_F(HookportTest, TheMonitorStaysWhileAPrinterStillUsesItsBackend) {
  install();
  // "Pella2" is not the port "Pella": its printer is not moved, so the monitor must stay.
  add_printer("second", "pellanor:/Pella2");
  add_printer("first", "pellanor:/Pella");
  auto removed = run("hookport", {"-DP"});
  // The removal fails and names the printer that keeps the backend in use.
  EXPECT_NE(removed.code, 0);
  EXPECT_NE(removed.output.find("\"second\" still uses it"), std::string::npos) << removed.output;
  // "first" is still moved off the port even though the removal as a whole fails.
  EXPECT_TRUE(printer("first")->stopped);
  EXPECT_EQ(printer("second")->device_uri, "pellanor:/Pella2");
  EXPECT_FALSE(printer("second")->stopped);
  EXPECT_TRUE(fs::exists(backend_file()));
  EXPECT_TRUE(monitor_recorded());

  cupsd_.client({"lpadmin", "-x", "second"});
  auto again = run("hookport", {"-DP"});
  EXPECT_EQ(again.code, 0) << again.output;
  // Once nothing uses the backend, the same removal succeeds.
  EXPECT_FALSE(fs::exists(backend_file()));
}

TEST_F(HookportTest, APrinterWhoseEarlierDeviceIsRefusedIsStoppedAndTheOthersStillHandled) {
  install();
  // The scheduler refuses the earlier device, nosuch:/x, when it is given back.
  add_printer("broken", "pellanor:/Pella?was=nosuch%3A%2Fx");
  add_printer("bound", "pellanor:/Pella?was=copyto%3A%2Ftmp");
  auto removed = run("hookport", {"-DP"});
  // The removal ends with 1 because of "broken", yet the other printer gets its device back and
  // the backend is still removed.
  EXPECT_EQ(removed.code, 1);
  EXPECT_NE(removed.output.find("broken"), std::string::npos) << removed.output;
  auto broken = printer("broken");
  EXPECT_TRUE(broken->stopped);
  EXPECT_FALSE(broken->accepting);
  EXPECT_NE(broken->state_message.find("nosuch:/x was refused"), std::string::npos) << broken->state_message;
  EXPECT_EQ(printer("bound")->device_uri, "copyto:/tmp");
  // Neither prints through the backend any more.
  EXPECT_FALSE(fs::exists(backend_file()));
}

// Each library's class must have its InprocServer32 path in the installation folder with
// ThreadingModel "both", a description, a ProgID ending in ".1", a CLSID key under the ProgID, and
// a version 1.0 type library with its name.
TEST_F(HookportTest, EachLibraryRegistersItsClassInProcess) {
  struct Library {
    std::string file, clsid, prog_id, description, libid, type_library;
  };
  const Library libraries[] = {
      {"libportwright.so", "{72E5DA4E-FBF2-11D3-8408-00A0C9E3CFC3}", "Portwright.MonSetup", "MonSetup Class",
       "{72E5DA41-FBF2-11D3-8408-00A0C9E3CFC3}", "Portwright 1.0 Type Library"},
      {"libdevlister.so", "{D6686956-3837-11D3-8405-00A0C9E3CFC3}", "Devlister.cPrntrUtils", "cPrntrUtils Class",
       "{86FCFC6D-C8B0-41DB-9682-C7E6C439D12E}", "Devlister 1.0 Type Library"},
  };
  for (const Library& library : libraries) {
    SCOPED_TRACE(library.file);
    reg::RegKey key;
    const std::string clsid = "CLSID\\" + library.clsid;
    ASSERT_EQ(reg::open_key(reg::RootKey::ClassesRoot, clsid + "\\InprocServer32", reg::Access::Read, key),
              reg::Status::Ok);
    std::string path, model, prog_id, description, type_library;
    key.get_string("", path);
    key.get_string("ThreadingModel", model);
    EXPECT_EQ(path, (install_ / library.file).string());
    EXPECT_EQ(model, "both");
    ASSERT_EQ(reg::open_key(reg::RootKey::ClassesRoot, clsid, reg::Access::Read, key), reg::Status::Ok);
    key.get_string("", description);
    EXPECT_EQ(description, library.description);
    ASSERT_EQ(reg::open_key(reg::RootKey::ClassesRoot, clsid + "\\ProgID", reg::Access::Read, key), reg::Status::Ok);
    key.get_string("", prog_id);
    // The ProgID stored under the class carries the ".1" version suffix, and the bare ProgID is
    // checked by the next open.
    EXPECT_EQ(prog_id, library.prog_id + ".1");
    ASSERT_EQ(reg::open_key(reg::RootKey::ClassesRoot, library.prog_id + "\\CLSID", reg::Access::Read, key),
              reg::Status::Ok);
    ASSERT_EQ(reg::open_key(reg::RootKey::ClassesRoot, "TypeLib\\" + library.libid + "\\1.0", reg::Access::Read, key),
              reg::Status::Ok);
    key.get_string("", type_library);
    EXPECT_EQ(type_library, library.type_library);
  }
}

TEST_F(HookportTest, FailuresEndNonZeroWithTheirReasonAndInstallNothing) {
  // A monitor library that another user could change is refused.
  ::chown((install_ / "libportcatcher.so").c_str(), 65534, 65534);
  auto foreign = run("hookport", {"-AP"});
  EXPECT_EQ(foreign.code, 1);
  EXPECT_NE(foreign.output.find("does not belong to root"), std::string::npos) << foreign.output;
  EXPECT_FALSE(fs::exists(backend_file()));
  ::chown((install_ / "libportcatcher.so").c_str(), 0, 0);

  // A relative TargetDir is refused by monitor_library.
  set_target_dir("relative/folder");
  auto relative = run("hookport", {"-AP"});
  EXPECT_EQ(relative.code, 1);
  EXPECT_NE(relative.output.find("is not an absolute path"), std::string::npos) << relative.output;

  set_target_dir(install_.string());
  // Nothing has been installed, so removal fails because the monitor is unknown.
  auto no_monitor = run("hookport", {"-DP"});
  EXPECT_EQ(no_monitor.code, 1) << no_monitor.output;
  EXPECT_NE(no_monitor.output.find("print monitor is unknown"), std::string::npos) << no_monitor.output;

  // Deleting every CLSID entry leaves MonSetup unregistered, so creating the object fails and
  // run_task's message for that step is shown.
  reg::delete_key_tree(reg::RootKey::ClassesRoot, "CLSID");
  auto unregistered = run("hookport", {"-AP"});
  EXPECT_EQ(unregistered.code, 1);
  EXPECT_NE(unregistered.output.find("TestDlg::m_IMonSetup.CreateInstance() Error: The class is not registered"),
            std::string::npos)
      << unregistered.output;
  // None of the failed installs left a backend behind.
  EXPECT_FALSE(fs::exists(backend_file()));
}

TEST_F(HookportTest, WithoutTargetDirTheMonitorComesFromHookportsOwnFolder) {
  // Without TargetDir, monitor_library falls back to Hookport's own folder, which is install_
  // here.
  remove_target_dir();
  install();
  std::string driver;
  ASSERT_TRUE(monitor_recorded(&driver));
  EXPECT_EQ(driver, (install_ / "libportcatcher.so").string());
}

}  // namespace
}  // namespace install_testing
