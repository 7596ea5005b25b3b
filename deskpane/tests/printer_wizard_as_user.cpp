// The printer wizard through to Finished in a process of its own, in the name of whoever runs
// it: the tests start it as a user without rights. It adds the queue "Office" to the user's
// configuration, chooses "Office Printer", and answers the scheduler's password questions
// with its arguments in turn, then gives up. It prints what the user is shown
// ("warning: <caption>: <text>") and asked ("asked: <prompt>"). Exit 0 after Finished;
// 2 and up when it could not get that far.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <cstdio>
#include <string>
#include <vector>

#include "deskpane/printer_wizard/printer_wizard_dialog.h"
#include "spoolcore/spoolcore.h"

namespace {

bool add_office_queue() {
  std::uint32_t id = 0;
  if (qsaGetNewIdent(ObjectKind::Queue, &id) != ResultCode::Success) return false;
  QueueRecord record{id, "Office", 1, 0, 0, 0, 0, 1, "", "", ""};
  return qsaModQueue(record.Id, &record, ModOperation::Add) == ResultCode::Success;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::vector<std::string> passwords(argv + 1, argv + argc);
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success || !add_office_queue()) return 2;
  QString error;
  deskpane::TfrmPrinterWizard wizard(deskpane::TcvnObjectMgr(), deskpane::load_local_printers(error));
  if (!error.isEmpty()) {
    std::printf("%s\n", error.toUtf8().constData());
    return 3;
  }
  wizard.warn = [](const QString& text, const QString& caption) {
    std::printf("warning: %s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
  };
  std::size_t asked = 0;
  wizard.ask_password = [&](const QString& prompt) -> std::optional<QString> {
    std::printf("asked: %s\n", prompt.toUtf8().constData());
    if (asked >= passwords.size()) return std::nullopt;
    return QString::fromStdString(passwords[asked++]);
  };
  wizard.next();
  wizard.cbxPrinters->setCurrentIndex(wizard.cbxPrinters->findText("Office Printer"));
  wizard.next();
  if (!wizard.btnNext->isEnabled()) return 4;
  wizard.next();
  qsaDeInitialize();
  return wizard.result() == QDialog::Accepted ? 0 : 5;
}
