// The printer wizard against a private CUPS scheduler: a printer bound to the port and mapped
// to a queue, then given its device back; no port, no queue and deleted queues.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

#include "deskpane/printer_wizard/printer_binding.h"
#include "deskpane/printer_wizard/printer_wizard_dialog.h"
#include "deskpane/tests/library_fixture.h"
#include "platform/spooler/port_uri.h"
#include "platform/spooler/printer_admin.h"
#include "platform/identity/sid.h"
#include "platform/testing/private_cupsd.h"
#include "platform/testing/staging_folder.h"
#include "platform/testing/test_accounts.h"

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
    TfrmPrinterWizard wizard(cache, LoadLocalPrinters(error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    wizard.warn = [this](const QString& text, const QString& caption) {
      warnings_.push_back((caption + ": " + text).toStdString());
    };
    wizard.Next();
    wizard.cbxPrinters->setCurrentIndex(wizard.cbxPrinters->findText("Office Printer"));
    wizard.Next();
    ASSERT_EQ(wizard.page(), PrinterWizardPage::ChooseQueue);
    ASSERT_TRUE(wizard.btnNext->isEnabled());
    wizard.Next();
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
  EXPECT_EQ(bound.device_uri, "pellanor:/Pella?was=copyto%3A%2Ftmp");
  EXPECT_EQ(mapped(), queue);

  run_wizard(TcvnObjectMgr());  // binding again keeps the first device
  EXPECT_EQ(office().device_uri, "pellanor:/Pella?was=copyto%3A%2Ftmp");

  const auto parsed = spooler::parse_port_uri("pellanor", office().device_uri);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_FALSE(spooler::set_device_uri(bound.queue, parsed->previous));
  EXPECT_EQ(office().device_uri, "copyto:/tmp");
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
  TfrmPrinterWizard wizard(cache, LoadLocalPrinters(error));
  EXPECT_EQ(wizard.cbxVPrinters->count(), 0);
  wizard.Next();
  EXPECT_FALSE(wizard.btnNext->isEnabled()) << "no printer chosen yet";
  wizard.cbxPrinters->setCurrentIndex(0);
  wizard.Next();
  EXPECT_FALSE(wizard.btnNext->isEnabled());
  wizard.Next();
  EXPECT_EQ(wizard.page(), PrinterWizardPage::ChooseQueue);
}

// A scheduler that lets only its system group administer printers, as a machine's does, and a
// user without rights who runs the wizard in a state root that every user can reach.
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
    user_ = platform::testing::ensure_test_account("pellanor-t25a");
    ASSERT_TRUE(user_);
    // The user mapped the printer to another queue before: the refused bind must keep that.
    reg::RegKey map;
    ASSERT_EQ(reg::create_key(reg::RootKey::Users, printer_map_of_user(), map), reg::Status::Ok);
    ASSERT_EQ(map.set_dword("Office Printer", kEarlierQueue), reg::Status::Ok);
  }

  std::string printer_map_of_user() const {
    return platform::identity::sid_of_uid(user_->uid) + "\\" + testing::kProduct + "\\Printer Map";
  }
  std::optional<std::uint32_t> user_mapping() const {
    reg::RegKey map;
    std::uint32_t queue = 0;
    if (reg::open_key(reg::RootKey::Users, printer_map_of_user(), reg::Access::Read, map) != reg::Status::Ok ||
        map.get_dword("Office Printer", queue) != reg::Status::Ok)
      return std::nullopt;
    return queue;
  }

  // The wizard through to Finished as the user, who gives `passwords` one by one when asked
  // and then gives up. The child's exit code: the number of times it was asked, or 100 and
  // up when it could not get that far; its warnings go to stderr.
  int run_wizard_as_user(std::vector<std::string> passwords) {
    qsaDeInitialize();  // the child opens the library in the user's name
    const int code = platform::testing::run_as_test_user(
        *user_,
        [&] {
          if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) return 100;
          add_queue("Office");
          QString error;
          TfrmPrinterWizard wizard(TcvnObjectMgr(), LoadLocalPrinters(error));
          if (!error.isEmpty()) return 101;
          std::vector<std::string> warnings;
          wizard.warn = [&](const QString& text, const QString& caption) {
            warnings.push_back((caption + ": " + text).toStdString());
            std::fprintf(stderr, "warning: %s\n", warnings.back().c_str());
          };
          int asked = 0;
          wizard.ask_password = [&](const QString& prompt) -> std::optional<QString> {
            std::fprintf(stderr, "asked: %s\n", prompt.toUtf8().constData());
            if (std::size_t(asked++) < passwords.size()) return QString::fromStdString(passwords[asked - 1]);
            return std::nullopt;
          };
          wizard.Next();
          wizard.cbxPrinters->setCurrentIndex(wizard.cbxPrinters->findText("Office Printer"));
          wizard.Next();
          if (!wizard.btnNext->isEnabled()) return 102;
          wizard.Next();
          if (warnings.size() != 1) return 103;
          if (warnings.front() != kAccessDenied) return 104;
          return asked;
        },
        {server_variable(), "PELLANOR_ROOT=" + root_.string(), "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
    return code;
  }
  std::string server_variable() const { return cupsd_.server_variable(); }

  std::string device_as_root() const { return cupsd_.client({"lpstat", "-v", "office"}).output; }

  static constexpr std::uint32_t kEarlierQueue = 7;
  static constexpr const char* kAccessDenied =
      "Pellanor: Access is Denied, please see your netword administrator to obtain sufficient permissions.";
  std::optional<platform::identity::Account> user_;
};

TEST_F(PrinterWizardWithoutRightsTest, TheBindIsRefusedWithAccessDeniedAndChangesNothing) {
  ASSERT_EQ(qsaSetPortNm("Pella"), 1);
  const std::string device = device_as_root();
  ASSERT_NE(device.find("copyto:/tmp"), std::string::npos) << device;
  const int asked = run_wizard_as_user({"not the password"});
  EXPECT_LT(asked, 100) << asked;
  EXPECT_EQ(device_as_root(), device);
  EXPECT_EQ(user_mapping(), kEarlierQueue);
  std::printf("asked %d\n%s\n", asked, cupsd_.log_tail().c_str());
}

}  // namespace
}  // namespace deskpane
