#pragma once
// The monitor in a private installation: a state root with the installation folder and its
// spool folder (root-owned, 1733, so users can submit), a test user whose hive holds a queue
// and a printer map, a spooler that records what the monitor asks of it, and the message
// boxes. Documents are printed with the process's effective user switched to the test user,
// as the backend's child would be.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/identity/credentials.h"
#include "platform/msgbox/msgbox.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "portcatcher/portcatcher.h"
#include "portcatcher/tests/printing_user_fixture.h"
#include "spoolcore/spoolcore.h"

namespace portcatcher::testing {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using platform::spooler::JobControl;

inline constexpr const char* kTestRoot = "System\\Monitors\\Test";

struct ControlRequest {
  std::string printer;
  std::uint32_t job_id;
  JobControl control;
  bool operator==(const ControlRequest&) const = default;
};

// A spooler that records every job control; it knows every printer but "Unknown Printer".
class RecordingSpooler final : public platform::spooler::Spooler {
 public:
  std::vector<platform::spooler::PrinterInfo> printers(std::error_code& ec) override {
    ec.clear();
    return {{"office", "Office Printer", "pellanor:/Pella"}};
  }
  std::optional<platform::spooler::JobInfo> job(std::uint32_t, std::error_code& ec) override {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return std::nullopt;
  }
  std::error_code set_job(std::string_view printer, std::uint32_t job_id, JobControl control) override {
    std::lock_guard lock(mutex_);
    requests_.push_back({std::string(printer), job_id, control});
    if (printer == "Unknown Printer") return std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
  }
  std::vector<JobControl> controls() {
    std::lock_guard lock(mutex_);
    std::vector<JobControl> out;
    for (const auto& r : requests_) out.push_back(r.control);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<ControlRequest> requests_;
};

// The effective user of the whole process, for one scope.
class AsUser {
 public:
  explicit AsUser(const platform::identity::Credentials& who) {
    ::setegid(who.gid);
    ::seteuid(who.uid);
  }
  ~AsUser() {
    ::seteuid(0);
    ::setegid(0);
  }
};

class MonitorTest : public PrintingUserTest {
 protected:
  void SetUp() override {
    open_test_account();
    if (HasFatalFailure()) return;
    // The test user works in the state root (hives, spool, TMPDIR).
    open_state_root("portcatcher");
    if (HasFatalFailure()) return;
    const fs::path root = state_root_->path();
    fs::create_directories(root / "tmp");
    ::chmod((root / "tmp").c_str(), 01777);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    install_into(root);

    boxes_ = std::make_shared<platform::msgbox::RecordingProvider>();
    platform::msgbox::set_provider(boxes_);
    spooler_ = std::make_shared<RecordingSpooler>();
    platform::spooler::set_spooler(spooler_);
    table_ = &InitializePrintMonitor(kTestRoot)->Monitor;
  }

  void TearDown() override {
    platform::spooler::set_spooler(nullptr);
    platform::msgbox::set_provider(nullptr);
    ::unsetenv("TMPDIR");
    state_root_.reset();
  }

  // Everything left in the temporary folder.
  std::vector<fs::path> temporary_files() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(state_root_->path() / "tmp")) out.push_back(entry.path());
    return out;
  }

  bool has_box_containing(const std::string& text) const {
    for (const auto& box : boxes_->boxes())
      if (box.text.find(text) != std::string::npos) return true;
    return false;
  }

  // Opens the port and starts a document as the test user; the handle, or null.
  PortHandle start(const char* document_name, std::uint32_t job_id = 7, const char* printer = kPrinter) {
    PortHandle port = nullptr;
    if (!table_->pfnOpenPort("Pella", &port)) return nullptr;
    DOC_INFO_1 info{document_name, nullptr, "RAW"};
    if (!table_->pfnStartDocPort(port, printer, job_id, 1, &info)) {
      table_->pfnClosePort(port);
      return nullptr;
    }
    return port;
  }

  // A whole document, as the user, in pieces of `piece` bytes.
  void print(const char* document_name, const std::string& data, std::size_t piece = 4096) {
    AsUser as(*user_);
    PortHandle port = start(document_name);
    ASSERT_NE(port, nullptr);
    for (std::size_t at = 0; at < data.size(); at += piece) {
      const auto size = static_cast<std::uint32_t>(std::min(piece, data.size() - at));
      std::uint32_t written = 0;
      EXPECT_TRUE(table_->pfnWritePort(port, reinterpret_cast<const std::uint8_t*>(data.data() + at), size, &written));
    }
    EXPECT_TRUE(table_->pfnEndDocPort(port));
    EXPECT_TRUE(table_->pfnClosePort(port));
  }

  std::shared_ptr<platform::msgbox::RecordingProvider> boxes_;
  std::shared_ptr<RecordingSpooler> spooler_;
  const MONITOR* table_ = nullptr;
};

}  // namespace portcatcher::testing
