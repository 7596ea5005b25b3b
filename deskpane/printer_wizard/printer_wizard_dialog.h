#pragma once
// TfrmPrinterWizard, "Pellanor Setup Printer Wizard": binds a CUPS printer to the
// port monitor's port and maps it to a queue. Nothing is written before Finished; Cancel,
// Escape and closing write nothing. exec() gives 1 after Finished, 2 after Cancel.

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QDialog>

#include "deskpane/cache/object_manager.h"
#include "platform/spooler/spooler.h"

class QComboBox;
class QPushButton;
class QStackedWidget;

namespace deskpane {

enum class PrinterWizardPage { Start, ChoosePrinter, ChooseQueue };

struct PrinterWizardPageRow {
  PrinterWizardPage page;
  std::string_view caption;
  std::optional<PrinterWizardPage> back;
  std::optional<PrinterWizardPage> next;  // nothing: Next finishes
  std::string_view next_text;
};

inline constexpr std::array<PrinterWizardPageRow, 3> kPrinterWizardPages{{
    {PrinterWizardPage::Start, "Setup Printer Start", std::nullopt, PrinterWizardPage::ChoosePrinter, "Next >"},
    {PrinterWizardPage::ChoosePrinter, "Choose Printer", PrinterWizardPage::Start, PrinterWizardPage::ChooseQueue,
     "Next >"},
    {PrinterWizardPage::ChooseQueue, "Choose Default VPrinter", PrinterWizardPage::ChoosePrinter, std::nullopt,
     "Finished"},
}};

class TfrmPrinterWizard : public QDialog {
 public:
  TfrmPrinterWizard(const TcvnObjectMgr& cache, std::vector<platform::spooler::PrinterInfo> printers,
                    QWidget* parent = nullptr);

  std::function<void(const QString& text, const QString& caption)> warn;
  // Asked when the scheduler wants a password for the bind; nothing gives up.
  std::function<std::optional<QString>(const QString& prompt)> ask_password;
  PrinterWizardPage page() const;
  void next();
  void back();
  void reject() override;

  QComboBox* cbxPrinters = nullptr;
  QComboBox* cbxVPrinters = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void show_page(PrinterWizardPage page);
  void update_next();
  void finish();

  std::vector<platform::spooler::PrinterInfo> printers_;
  QStackedWidget* nbkMain_ = nullptr;
};

// The local printers as the spooler lists them; a message names the fault when it cannot.
std::vector<platform::spooler::PrinterInfo> load_local_printers(QString& error);

}  // namespace deskpane
