// Printers added, changed and deleted over IPP against a private scheduler, checked with
// lpstat and the scheduler's own files as witnesses; backends copied into a ServerBin.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/spooler/backend_files.h"
#include "platform/spooler/cups_spooler.h"
#include "platform/spooler/printer_admin.h"
#include "testing/private_cupsd.h"
#include "testing/system_server_bin.h"

namespace platform::spooler {
namespace {

// A model the scheduler's driver file sample.drv offers; the first test checks that the private
// scheduler really has it.
constexpr const char* kGeneric = "drv:///sample.drv/generic.ppd";

// Each test gets a fresh private scheduler; CUPS_SERVER points the code under test at its socket,
// and TearDown drops it so no later test uses that socket.
class PrinterAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(cupsd_.start({}, {}, error)) << error;
    testing::link_system_programs(cupsd_);
    ::setenv("CUPS_SERVER", cupsd_.socket().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("CUPS_SERVER"); }

  // A fresh CupsSpooler lists every printer and any error is ignored, so nullopt means either no
  // such queue or no answer.
  std::optional<PrinterInfo> printer(const std::string& queue) {
    std::error_code ec;
    for (auto& p : CupsSpooler().printers(ec))
      if (p.queue == queue) return p;
    return std::nullopt;
  }

  testing::PrivateCupsd cupsd_;
};

TEST_F(PrinterAdminTest, AddedPrinterHasItsDescriptionUriModelAndPolicyAndRuns) {
  std::error_code ec;
  ASSERT_TRUE(offers_model(kGeneric, ec)) << ec.message();
  // An unknown model is a plain false with no error set.
  EXPECT_FALSE(offers_model("drv:///sample.drv/nothing.ppd", ec));
  EXPECT_FALSE(ec) << ec.message();

  // add_printer returns an error_code, so ASSERT_FALSE means success; the fields are queue,
  // description, device URI, model and policy.
  ASSERT_FALSE(add_printer({"Office_Printer", "Office Printer", "copyto:/tmp", kGeneric, "pellanor"}));
  auto added = printer("Office_Printer");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->description, "Office Printer");
  EXPECT_EQ(added->device_uri, "copyto:/tmp");
  EXPECT_TRUE(added->accepting);
  EXPECT_FALSE(added->stopped);
  // lpstat and the PPD the scheduler wrote under its conf folder are checked as witnesses apart
  // from CupsSpooler.
  auto shown = cupsd_.client({"lpstat", "-l", "-p", "Office_Printer"});
  EXPECT_NE(shown.output.find("enabled"), std::string::npos) << shown.output;
  std::ifstream ppd(cupsd_.folder() / "conf/ppd/Office_Printer.ppd");
  std::string text((std::istreambuf_iterator<char>(ppd)), {});
  EXPECT_NE(text.find("Generic PostScript Printer"), std::string::npos);
  EXPECT_EQ(added->op_policy, "pellanor");
}

TEST_F(PrinterAdminTest, AnExistingQueueIsRefusedAndLeftAsItWas) {
  ASSERT_FALSE(add_printer({"front", "Front", "copyto:/tmp", kGeneric, ""}));
  // Queue names clash without regard to case, so FRONT is refused as existing; a blank makes a
  // queue name invalid.
  EXPECT_EQ(add_printer({"FRONT", "Other", "copyto:/var", kGeneric, ""}), std::errc::file_exists);
  EXPECT_EQ(add_printer({"bad name", "x", "copyto:/tmp", kGeneric, ""}), std::errc::invalid_argument);
  // The refused adds must have left the first printer's description and URI as they were.
  auto kept = printer("front");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->description, "Front");
  EXPECT_EQ(kept->device_uri, "copyto:/tmp");
}

TEST_F(PrinterAdminTest, StoppedPrinterRejectsWithItsReasonAndANewUriStartsItAgain) {
  ASSERT_FALSE(add_printer({"front", "Front", "copyto:/tmp", kGeneric, ""}));
  // Stopping also makes the printer reject jobs, with the reason as its state message; lp to it
  // then fails.
  ASSERT_FALSE(stop_printer("front", "Choose a device for it"));
  auto stopped = printer("front");
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->stopped);
  EXPECT_FALSE(stopped->accepting);
  EXPECT_EQ(stopped->state_message, "Choose a device for it");
  auto refused = cupsd_.client({"lp", "-d", "front", "/etc/hostname"});
  EXPECT_NE(refused.code, 0) << refused.output;

  // A new device URI alone starts the printer again, makes it accept and clears the message; the
  // policy stays the scheduler's default.
  ASSERT_FALSE(set_device_uri("front", "copyto:/var/tmp"));
  auto running = printer("front");
  EXPECT_EQ(running->device_uri, "copyto:/var/tmp");
  EXPECT_TRUE(running->accepting);
  EXPECT_FALSE(running->stopped);
  EXPECT_EQ(running->state_message, "");
  EXPECT_EQ(running->op_policy, "default");

  // Device and policy change in one request; a stopped printer starts again with both.
  ASSERT_FALSE(stop_printer("front", "Choose a device for it"));
  ASSERT_FALSE(set_device_uri("front", "copyto:/srv", "pellanor"));
  auto bound = printer("front");
  EXPECT_EQ(bound->device_uri, "copyto:/srv");
  EXPECT_EQ(bound->op_policy, "pellanor");
  EXPECT_FALSE(bound->stopped);
  EXPECT_EQ(bound->state_message, "");

  // start_printer undoes stop_printer and leaves the device URI as set before.
  ASSERT_FALSE(stop_printer("front", "Removed"));
  ASSERT_FALSE(start_printer("front"));
  auto started = printer("front");
  EXPECT_TRUE(started->accepting);
  EXPECT_FALSE(started->stopped);
  EXPECT_EQ(started->state_message, "");
  EXPECT_EQ(started->device_uri, "copyto:/srv");

  ASSERT_FALSE(delete_printer("front"));
  EXPECT_FALSE(printer("front"));
  // Deleting a queue that no longer exists is an error.
  EXPECT_TRUE(delete_printer("front"));
}

// The policies the scheduler has read are known only through a printer; one it does not know
// is refused as "not possible", and the printer stays as it was.
TEST_F(PrinterAdminTest, APrinterStartsWithAPolicyTheSchedulerKnowsOnly) {
  std::error_code ec;
  // With no printer yet the answer is unknown, nullopt rather than false, and no error is set.
  EXPECT_EQ(scheduler_has_policy("pellanor", ec), std::nullopt);
  EXPECT_FALSE(ec) << ec.message();
  ASSERT_FALSE(add_printer({"front", "Front", "copyto:/tmp", kGeneric, ""}));
  // Once a printer exists, policy names match without regard to case.
  EXPECT_EQ(scheduler_has_policy("PELLANOR", ec), true);
  EXPECT_EQ(scheduler_has_policy("nonesuch", ec), false);

  ASSERT_FALSE(stop_printer("front", "Removed"));
  // The refusal must be one refused_as_not_possible recognizes; the printer must stay stopped with
  // its old policy.
  auto refused = start_printer("front", "nonesuch");
  EXPECT_TRUE(refused_as_not_possible(refused)) << refused.message();
  auto kept = printer("front");
  EXPECT_TRUE(kept->stopped);
  EXPECT_EQ(kept->op_policy, "default");
  ASSERT_FALSE(start_printer("front", "pellanor"));
  auto started = printer("front");
  EXPECT_FALSE(started->stopped);
  EXPECT_TRUE(started->accepting);
  EXPECT_EQ(started->op_policy, "pellanor");
}

// The ServerBin is named by the pid so parallel runs do not share it; the copy is expected to be
// owned by uid 0, so the test must run as root.
TEST(BackendFilesTest, ABackendIsCopiedInAsRootsWithMode0700AndRemoved) {
  const auto bin = std::filesystem::temp_directory_path() / ("pellanor-serverbin-" + std::to_string(::getpid()));
  std::filesystem::create_directories(bin / "backend");
  const auto source = bin / "program";
  std::ofstream(source) << "#!/bin/sh\nexit 0\n";
  ASSERT_FALSE(install_backend(bin, "pellanor", source));
  struct stat info {};
  ASSERT_EQ(::lstat(backend_path(bin, "pellanor").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, 0u);
  // The backend folder holds only the installed backend, with nothing else left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bin / "backend"), {}), 1);
  // A name with ".." is refused, a missing source is an error, and removing an absent backend
  // still succeeds.
  EXPECT_EQ(install_backend(bin, "../x", source), std::errc::invalid_argument);
  EXPECT_TRUE(install_backend(bin, "other", bin / "missing"));
  ASSERT_FALSE(remove_backend(bin, "pellanor"));
  EXPECT_FALSE(std::filesystem::exists(backend_path(bin, "pellanor")));
  EXPECT_FALSE(remove_backend(bin, "pellanor"));

  ::setenv("PELLANOR_CUPS_SERVERBIN", "relative/bin", 1);
  std::error_code ec;
  // A relative PELLANOR_CUPS_SERVERBIN is refused; without the variable the system's /usr/lib/cups
  // is used.
  EXPECT_FALSE(cups_server_bin(ec));
  ::unsetenv("PELLANOR_CUPS_SERVERBIN");
  auto system_bin = cups_server_bin(ec);
  ASSERT_TRUE(system_bin) << ec.message();
  EXPECT_EQ(*system_bin, "/usr/lib/cups");
  std::filesystem::remove_all(bin);
}

}  // namespace
}  // namespace platform::spooler
