// The printer wizard against a private CUPS scheduler: a printer bound to the port and mapped
// to a queue, then given its device back; no port, no queue and deleted queues.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <cstdlib>

#include "deskpane/printer_wizard/printer_binding.h"
#include "deskpane/printer_wizard/printer_wizard_dialog.h"
#include "deskpane/tests/library_fixture.h"
#include "platform/spooler/port_uri.h"
#include "platform/spooler/printer_admin.h"
#include "testing/private_cupsd.h"
#include "testing/staging_folder.h"
#include "testing/test_accounts.h"

namespace deskpane {
namespace {

namespace spooler = platform::spooler;
namespace reg = platform::registry;
namespace fs = std::filesystem;

class PrinterWizardTest : public testing::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    std::string error;
    ASSERT_TRUE(cupsd_.start({{"pellanor", "/bin/true"}}, {}, error, administration_)) << error;
    ::setenv("CUPS_SERVER", cupsd_.socket().c_str(), 1);
    const auto made = cupsd_.client({"lpadmin", "-p", "office", "-D", "Office Printer", "-v", "copyto:/tmp", "-E"});
    ASSERT_EQ(made.code, 0) << made.output;
  }
  void TearDown() override {
    ::unsetenv("CUPS_SERVER");
    cupsd_.stop();
    LibraryTest::TearDown();
  }

  static spooler::PrinterInfo office() {
    std::error_code ec;
    const auto printer = spooler::find_printer(*spooler::current_spooler(), "Office Printer", ec);
    EXPECT_TRUE(printer.has_value()) << ec.message();
    return printer.value_or(spooler::PrinterInfo{});
  }

  // The wizard through to Finished with the first printer and queue.
  void run_wizard(const TcvnObjectMgr& cache) {
    QString error;
    TfrmPrinterWizard wizard(cache, load_local_printers(error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    wizard.warn = [this](const QString& text, const QString& caption) {
      warnings_.push_back((caption + ": " + text).toStdString());
    };
    wizard.next();
    wizard.cbxPrinters->setCurrentIndex(wizard.cbxPrinters->findText("Office Printer"));
    wizard.next();
    ASSERT_EQ(wizard.page(), PrinterWizardPage::ChooseQueue);
    ASSERT_TRUE(wizard.btnNext->isEnabled());
    wizard.next();
  }

  static std::optional<std::uint32_t> mapped() {
    reg::RegKey map;
    std::uint32_t queue = 0;
    if (reg::open_key(reg::RootKey::CurrentUser, std::string(testing::kProduct) + "\\Printer Map", reg::Access::Read,
                      map) != reg::Status::Ok ||
        map.get_dword("Office Printer", queue) != reg::Status::Ok)
      return std::nullopt;
    return queue;
  }

  platform::testing::Administration administration_ = platform::testing::Administration::AnyLocalUser;
  platform::testing::PrivateCupsd cupsd_;
  std::vector<std::string> warnings_;
};

TEST_F(PrinterWizardTest, APrinterIsBoundKeepingItsDeviceAndMappedAndCanBeGivenItsDeviceBack) {
  const std::uint32_t queue = add_queue("Office");
  ASSERT_EQ(qsaSetPortNm("Pella"), 1);
  run_wizard(TcvnObjectMgr());
  EXPECT_TRUE(warnings_.empty()) << warnings_.front();
  const spooler::PrinterInfo bound = office();
  EXPECT_EQ(bound.device_uri, "pellanor:/Pella?was=copyto%3A%2Ftmp&policy=default");
  EXPECT_EQ(bound.op_policy, "pellanor");  // set with the device: without it nothing would print
  EXPECT_EQ(mapped(), queue);

  run_wizard(TcvnObjectMgr());  // binding again keeps the first device and policy
  EXPECT_EQ(office().device_uri, "pellanor:/Pella?was=copyto%3A%2Ftmp&policy=default");

  const auto parsed = spooler::parse_port_uri("pellanor", office().device_uri);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_FALSE(spooler::set_device_uri(bound.queue, parsed->previous, parsed->previous_policy));
  EXPECT_EQ(office().device_uri, "copyto:/tmp");
  EXPECT_EQ(office().op_policy, "default");
}

TEST_F(PrinterWizardTest, WithoutAPortNameNoPrinterIsBound) {
  add_queue("Office");
  for (const char* port : {"", "../Pella", "Pella?was=x"}) {
    if (*port) {
      ASSERT_EQ(qsaSetPortNm(port), 1);
    }
    warnings_.clear();
    run_wizard(TcvnObjectMgr());
    ASSERT_EQ(warnings_.size(), 1u) << port;
    EXPECT_NE(warnings_.front().find("no printer was changed"), std::string::npos) << port;
    EXPECT_EQ(office().device_uri, "copyto:/tmp") << port;
    EXPECT_EQ(mapped(), std::nullopt) << port;
  }
}

TEST_F(PrinterWizardTest, DeletedQueuesAreNotOfferedAndWithoutAQueueThereIsNoFinish) {
  const std::uint32_t gone = add_queue("Gone");
  TcvnObjectMgr cache;
  cache.FindQueue(gone)->MarkDeleted();
  QString error;
  TfrmPrinterWizard wizard(cache, load_local_printers(error));
  EXPECT_EQ(wizard.cbxVPrinters->count(), 0);
  wizard.next();
  EXPECT_FALSE(wizard.btnNext->isEnabled()) << "no printer chosen yet";
  wizard.cbxPrinters->setCurrentIndex(0);
  wizard.next();
  EXPECT_FALSE(wizard.btnNext->isEnabled());
  wizard.next();
  EXPECT_EQ(wizard.page(), PrinterWizardPage::ChooseQueue);
}

// A scheduler that lets only its system group administer printers, as a machine's does, and a
// user without rights who runs the wizard, in a process of its own, in a state root that every
// user can reach.
class PrinterWizardWithoutRightsTest : public PrinterWizardTest {
 protected:
  PrinterWizardWithoutRightsTest() {
    administration_ = platform::testing::Administration::SystemGroupOnly;
    state_parent_ = platform::testing::passable_temp_folder();
  }
  void SetUp() override {
    PrinterWizardTest::SetUp();
    if (HasFatalFailure()) return;
    fs::permissions(root_, fs::perms(0755));
    ASSERT_EQ(qsaSetPortNm("Pella"), 1);
    const auto account = platform::testing::ensure_test_account("pellanor-t25a");
    ASSERT_TRUE(account);
    std::error_code ec;
    user_ = platform::identity::credentials_of_uid(account->uid, ec);
    ASSERT_TRUE(user_) << ec.message();
    user_->environment.push_back("LSAN_OPTIONS=detect_leaks=0");  // Qt's leaks are not the test's
    // The user mapped the printer to another queue before: the refused bind must keep that.
    reg::RegKey map;
    ASSERT_EQ(reg::create_key(reg::RootKey::Users, printer_map_of_user(), map), reg::Status::Ok);
    ASSERT_EQ(map.set_dword("Office Printer", kEarlierQueue), reg::Status::Ok);
    wizard_ = staging_.stage(PRINTER_WIZARD_AS_USER);
    staging_.stage(SPOOLCORE_LIBRARY);  // found next to the program
  }

  std::string printer_map_of_user() const { return user_->sid() + "\\" + testing::kProduct + "\\Printer Map"; }
  std::optional<std::uint32_t> user_mapping() const {
    reg::RegKey map;
    std::uint32_t queue = 0;
    if (reg::open_key(reg::RootKey::Users, printer_map_of_user(), reg::Access::Read, map) != reg::Status::Ok ||
        map.get_dword("Office Printer", queue) != reg::Status::Ok)
      return std::nullopt;
    return queue;
  }

  // The wizard through to Finished as the user, who answers password questions with
  // `passwords` and then gives up; what the user was shown and asked.
  platform::testing::ClientResult run_wizard_as_user(std::vector<std::string> passwords,
                                                     const std::string& server_variable) const {
    passwords.insert(passwords.begin(), wizard_.string());
    auto as = user_;
    as->environment.push_back(server_variable);
    return cupsd_.client(passwords, as);
  }
  std::string device_as_root() const { return cupsd_.client({"lpstat", "-v", "office"}).output; }

  static constexpr std::uint32_t kEarlierQueue = 7;
  platform::testing::StagingFolder staging_{"pellanor-wizard"};
  fs::path wizard_;
  std::optional<platform::identity::Credentials> user_;
};

TEST_F(PrinterWizardWithoutRightsTest, TheBindIsRefusedWithAccessDeniedAndChangesNothing) {
  const std::string device = device_as_root();
  ASSERT_NE(device.find("copyto:/tmp"), std::string::npos) << device;
  struct Case {
    std::string server;  // the local socket: known by its peer credentials; the port: asked
    std::vector<std::string> passwords;
    std::size_t questions;
  };
  const Case cases[] = {
      {cupsd_.server_variable(), {}, 0},
      {cupsd_.loopback_server_variable(), {}, 1},
      {cupsd_.loopback_server_variable(), {"not the password"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server + " with " + std::to_string(c.passwords.size()) + " password(s)");
    const auto run = run_wizard_as_user(c.passwords, c.server);
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("warning: Pellanor: Access is Denied, please see your netword administrator to obtain "
                              "sufficient permissions.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("warning: ", run.output.find("warning: ") + 1), std::string::npos) << run.output;
    std::size_t questions = 0;
    for (std::size_t at = run.output.find("asked: "); at != std::string::npos; at = run.output.find("asked: ", at + 1))
      ++questions;
    EXPECT_EQ(questions, c.questions) << run.output;
    EXPECT_EQ(device_as_root(), device);
    EXPECT_EQ(user_mapping(), kEarlierQueue);
  }
}

}  // namespace
}  // namespace deskpane
