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
#include "platform/testing/private_cupsd.h"

namespace deskpane {
namespace {

namespace spooler = platform::spooler;
namespace reg = platform::registry;

class PrinterWizardTest : public testing::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    std::string error;
    ASSERT_TRUE(cupsd_.start({{"pellanor", "/bin/true"}}, {}, error)) << error;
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

}  // namespace
}  // namespace deskpane
