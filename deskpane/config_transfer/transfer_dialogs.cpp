#include "deskpane/config_transfer/transfer_dialogs.h"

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
constexpr qint64 kLargestScript = 16 * 1024 * 1024;

std::optional<QString> chosen(const QString& file) {
  if (file.isEmpty()) return std::nullopt;
  return file;
}

QString joined(const std::vector<std::string>& errors) {
  QString text;
  for (const std::string& error : errors) text += QString::fromStdString(error) + "\n";
  return text.trimmed();
}

}  // namespace

TransferPrompts dialog_prompts(QWidget* parent) {
  return {
      .save_file =
          [parent] {
            return chosen(
                QFileDialog::getSaveFileName(parent, "Export Configuration to File", "PLConfig.reg", kFilter));
          },
      .open_file =
          [parent] {
            return chosen(QFileDialog::getOpenFileName(parent, "Import Configuration from File", {}, kFilter));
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
  const std::optional<QString> file = prompts.save_file();
  if (!file) return;
  const std::string text = join_script_lines(export_lines(cache));
  QSaveFile out(*file);
  if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
      !out.commit()) {
    prompts.show_error("Cannot write " + *file + ": " + out.errorString());
  }
}

bool import_configuration(const TransferPrompts& prompts) {
  const std::optional<QString> file = prompts.open_file();
  if (!file) return false;
  QFile in(*file);
  if (!in.open(QIODevice::ReadOnly)) {
    prompts.show_error("Cannot read " + *file + ": " + in.errorString());
    return true;
  }
  if (in.size() > kLargestScript) {
    prompts.show_error(*file + " is too large for a configuration file.");
    return true;
  }
  const QByteArray text = in.readAll();
  if (!prompts.confirm_import(*file)) return true;
  std::vector<std::string> errors;
  if (!import_config_script(std::string_view(text.constData(), std::size_t(text.size())), errors)) {
    prompts.show_error("Nothing was imported from " + *file + ":\n" + joined(errors));
  }
  return true;
}

}  // namespace deskpane
