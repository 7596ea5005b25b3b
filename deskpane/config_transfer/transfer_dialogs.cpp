/*
 * Connects configuration export and import to Qt dialogs and messages. dialog_prompts returns
 * lambdas bound to the parent that show the save dialog, the open dialog, a yes/no question and
 * error boxes. export_configuration builds the whole script text first and hands save_file an
 * attempt that writes it; import_configuration asks for a file, reads it under a size limit, asks
 * before importing and shows whatever went wrong.
 */
#include "deskpane/config_transfer/transfer_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

#include "deskpane/config_transfer/config_export.h"
#include "deskpane/config_transfer/config_import.h"
#include "deskpane/dialogs/plain_text.h"

namespace deskpane {
namespace {

const QString kFilter = "Configuration Files (*.reg);;All Files (*.*)";
// Larger files are refused by their size alone, before any byte is read.
constexpr qint64 kLargestScript = 16 * 1024 * 1024;

std::optional<QString> chosen(const QString& file) {
  // The open dialog returns an empty path when cancelled; that becomes nullopt.
  if (file.isEmpty()) return std::nullopt;
  return file;
}

QString joined(const std::vector<std::string>& errors) {
  QString text;
  for (const std::string& error : errors) text += QString::fromStdString(error) + "\n";
  // trimmed drops the newline after the last error.
  return text.trimmed();
}

// The save dialog closes only once its file is written: a refusal is shown over it, and the
// user chooses again or cancels.
class ExportFileDialog : public QFileDialog {
 public:
  ExportFileDialog(QWidget* parent, const SaveAttempt& save)
      : QFileDialog(parent, "Export Configuration to File", QDir::homePath(), kFilter), save_(save) {
    // A desktop's own dialog would close by itself before a refusal could keep it open.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    selectFile("PLConfig.reg");
  }

  // Reached after the dialog's own checks (a folder opens, an existing file is confirmed).
  void done(int result) override {
    if (result == QDialog::Accepted && !selectedFiles().isEmpty()) {
      // Returning without QFileDialog::done keeps the dialog shown, so after the message the user
      // can choose another file or cancel.
      if (const std::optional<QString> refusal = save_(selectedFiles().constFirst())) {
        plain_box(this, QMessageBox::Critical, "Pellanor", *refusal);
        return;
      }
    }
    QFileDialog::done(result);
  }

 private:
  // A reference: the attempt must outlive the dialog, which holds because save_file runs the
  // dialog to its end within the call.
  const SaveAttempt& save_;
};

}  // namespace

TransferPrompts dialog_prompts(QWidget* parent) {
  return {
      .save_file =
          [parent](const SaveAttempt& save) {
            ExportFileDialog dialog(parent, save);
            // Blocks until done lets the dialog close: after a successful save or a cancel.
            dialog.exec();
          },
      .open_file =
          [parent] {
            return chosen(
                QFileDialog::getOpenFileName(parent, "Import Configuration from File", QDir::homePath(), kFilter));
          },
      .confirm_import =
          [parent](const QString& file) {
            return plain_box(parent, QMessageBox::Question, "Import Configuration",
                             "Import the queues, destinations and hosts of " + file +
                                 "?\nObjects with the same identifiers are replaced.",
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
          },
      .show_error = [parent](const QString& text) { plain_box(parent, QMessageBox::Critical, "Pellanor", text); },
  };
}

void export_configuration(const TcvnObjectMgr& cache, const TransferPrompts& prompts) {
  // Built once before the dialog opens, so each retry writes the same text.
  const std::string text = join_script_lines(export_lines(cache));
  prompts.save_file([&text](const QString& file) -> std::optional<QString> {
    QSaveFile out(file);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file as it was.
    if (out.open(QIODevice::WriteOnly) && out.write(text.data(), qint64(text.size())) == qint64(text.size()) &&
        out.commit()) {
      return std::nullopt;
    }
    return "Cannot write " + file + ": " + out.errorString();
  });
}

bool import_configuration(const TransferPrompts& prompts) {
  const std::optional<QString> file = prompts.open_file();
  if (!file) return false;
  QFile in(*file);
  if (!in.open(QIODevice::ReadOnly)) {
    prompts.show_error("Cannot read " + *file + ": " + in.errorString());
    // True even on failure: a file was chosen, and the caller reloads either way.
    return true;
  }
  if (in.size() > kLargestScript) {
    prompts.show_error(*file + " is too large for a configuration file.");
    return true;
  }
  const QByteArray text = in.readAll();
  // The file is read before the question, so an unreadable or too large file is reported without
  // asking first.
  if (!prompts.confirm_import(*file)) return true;
  std::vector<std::string> errors;
  if (!import_config_script(std::string_view(text.constData(), std::size_t(text.size())), errors)) {
    prompts.show_error("Nothing was imported from " + *file + ":\n" + joined(errors));
  }
  return true;
}

}  // namespace deskpane
