#pragma once
// "&Export Configuration" and "&Import Configuration" of the status window: the file dialogs,
// the question before an import, and the messages. The questions go through TransferPrompts,
// so that tests answer them.

#include <functional>
#include <optional>

#include <QString>

#include "deskpane/cache/object_manager.h"

class QWidget;

namespace deskpane {

struct TransferPrompts {
  std::function<std::optional<QString>()> save_file;  // nothing: cancelled
  std::function<std::optional<QString>()> open_file;
  std::function<bool(const QString& file)> confirm_import;
  std::function<void(const QString& text)> show_error;
};

// The Qt dialogs, owned by `parent`.
TransferPrompts dialog_prompts(QWidget* parent);

// Writes the cache's configuration to the chosen file, replacing it whole or not at all.
void export_configuration(const TcvnObjectMgr& cache, const TransferPrompts& prompts);

// Reads the chosen file and, when the user agrees, imports it. True when the user chose a
// file (the caller then reloads the cache, whatever came of the import).
[[nodiscard]] bool import_configuration(const TransferPrompts& prompts);

}  // namespace deskpane
