#pragma once
// The installation tools against a private cupsd run as root: a ServerBin of its own with
// links to the system's filters, drivers and backends, an installation folder staged in /tmp
// (root's, as an installer leaves it) with TargetDir pointing at it, the in-process libraries
// registered, and the programs run as real processes with the scheduler and the ServerBin
// named in their environment, as root or as another user.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/inprocess.h"
#include "platform/dynlib/library.h"
#include "platform/identity/credentials.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "platform/spooler/cups_spooler.h"
#include "testing/private_cupsd.h"
#include "testing/state_root.h"
#include "testing/system_server_bin.h"

namespace install_testing {

namespace fs = std::filesystem;
namespace reg = platform::registry;

inline constexpr const char* kGenericModel = "drv:///sample.drv/generic.ppd";

struct ProgramRun {
  int code = -1;
  std::string output;  // stdout and stderr
};

class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::geteuid(), 0u) << "the installation tools write into CUPS's ServerBin: run the tests as root";
    std::string pattern = "/tmp/pellanor-install-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    stage_ = pattern;
    ::chmod(stage_.c_str(), 0755);
    install_ = stage_ / "install";
    fs::create_directories(install_);
    ::chmod(install_.c_str(), 0755);
    for (const char* file : {"libportcatcher.so", "libspoolcore.so", "pellanor", "libportwright.so", "libdevlister.so",
                             "hookport", "drvplacer", "svcstopper"})
      if (fs::exists(fs::path(PELLANOR_BIN_DIR) / file))
        fs::copy_file(fs::path(PELLANOR_BIN_DIR) / file, install_ / file);
    // In the stage, so that a user the tools are run as can read the machine hive.
    root_.emplace("pellanor-install-root", stage_);
    ::chmod(root_->path().c_str(), 0755);
    fs::create_directories(root_->path() / "run");
    set_target_dir("\"" + install_.string() + "\"");
    for (const char* library : {"libportwright.so", "libdevlister.so"})
      if (fs::exists(install_ / library)) register_library(install_ / library);

    std::string error;
    ASSERT_TRUE(cupsd_.start({}, {"PELLANOR_ROOT=" + root_->path().string()}, error, administration_)) << error;
    platform::testing::link_system_programs(cupsd_);
    ::setenv("CUPS_SERVER", cupsd_.socket().c_str(), 1);
    ::setenv("PELLANOR_CUPS_SERVERBIN", server_bin().c_str(), 1);
  }

  void TearDown() override {
    cupsd_.stop();
    ::unsetenv("CUPS_SERVER");
    ::unsetenv("PELLANOR_CUPS_SERVERBIN");
    root_.reset();
    std::error_code ignored;
    fs::remove_all(stage_, ignored);
  }

  static void set_target_dir(const std::string& value) {
    reg::RegKey key;
    ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, "Software\\Corvane\\Pellanor", key), reg::Status::Ok);
    ASSERT_EQ(key.set_string("TargetDir", value), reg::Status::Ok);
  }
  static void remove_target_dir() {
    reg::RegKey key;
    if (reg::open_key(reg::RootKey::LocalMachine, "Software\\Corvane\\Pellanor", reg::Access::All, key) ==
        reg::Status::Ok)
      key.delete_value("TargetDir");
  }

  // As a set-up registers an in-process server: the library's own DllRegisterServer.
  static void register_library(const fs::path& library) {
    std::string error;
    auto loaded = platform::dynlib::Library::load(library.string(), error);
    ASSERT_TRUE(loaded) << error;
    auto entry = loaded->function<platform::com::InprocessCall>(platform::com::kRegisterServer, &error);
    ASSERT_TRUE(entry) << error;
    ASSERT_EQ((**entry)(), platform::com::S_OK);
  }

  fs::path server_bin() const { return cupsd_.folder() / "bin"; }
  fs::path backend_file() const { return server_bin() / "backend/pellanor"; }

  // Runs an installed program with the test's state root, scheduler and ServerBin, as root or
  // as the user `as`.
  ProgramRun run(const std::string& program, std::vector<std::string> args,
                 const std::optional<platform::identity::Credentials>& as = std::nullopt) const {
    ProgramRun result;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return result;
    platform::process::SpawnOptions options;
    options.program = install_ / program;
    options.argv = {options.program.string()};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.environment = {"PATH=/usr/bin:/bin", "PELLANOR_ROOT=" + root_->path().string(),
                           scheduler_.empty() ? cupsd_.server_variable() : scheduler_,
                           "PELLANOR_CUPS_SERVERBIN=" + server_bin().string()};
    if (as) {
      options.credentials = as;
      for (const char* name : {"HOME", "USER", "LOGNAME"})
        if (auto value = as->env(name)) options.environment.push_back(std::string(name) + "=" + *value);
    }
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = ::getenv(name)) options.environment.push_back(std::string(name) + "=" + value);
    options.stdin_fd = platform::process::kNullStream;
    options.stdout_fd = options.stderr_fd = ends[1];
    std::error_code ec;
    auto child = platform::process::spawn(options, ec);
    ::close(ends[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      result.output.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    if (!child) {
      ADD_FAILURE() << "cannot run " << program << ": " << ec.message();
      return result;
    }
    auto status = child->wait(ec);
    if (!status)
      result.output += "\n(the test could not wait for it: " + ec.message() + ")";
    else if (status->exited())
      result.code = status->code;
    else
      result.output += "\n(ended by signal " + std::to_string(status->signal) + ")";
    return result;
  }

  std::optional<platform::spooler::PrinterInfo> printer(const std::string& queue) const {
    std::error_code ec;
    for (auto& p : platform::spooler::CupsSpooler().printers(ec))
      if (p.queue == queue) return p;
    return std::nullopt;
  }

  void add_printer(const std::string& queue, const std::string& uri) const {
    auto added = cupsd_.client({"lpadmin", "-p", queue, "-E", "-v", uri, "-m", kGenericModel});
    ASSERT_EQ(added.code, 0) << added.output;
  }

  platform::testing::Administration administration_ = platform::testing::Administration::AnyLocalUser;
  // CUPS_SERVER=... for the programs run; empty: the private scheduler.
  std::string scheduler_;
  fs::path stage_;
  fs::path install_;
  std::optional<platform::testing::ScopedStateRoot> root_;
  platform::testing::PrivateCupsd cupsd_;
};

}  // namespace install_testing
