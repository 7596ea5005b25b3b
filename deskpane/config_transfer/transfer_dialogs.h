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

// Writes the chosen file; the reason when it could not, nothing when it did.
using SaveAttempt = std::function<std::optional<QString>(const QString& file)>;

struct TransferPrompts {
  // Asks for a file and tries `save` on it until it succeeds (the reason of each refusal is
  // shown and the user may choose again) or the user cancels.
  std::function<void(const SaveAttempt& save)> save_file;
  std::function<std::optional<QString>()> open_file;  // nothing: cancelled
  std::function<bool(const QString& file)> confirm_import;
  std::function<void(const QString& text)> show_error;
};

// The Qt dialogs, owned by `parent`; the file dialogs open in the user's home folder.
TransferPrompts dialog_prompts(QWidget* parent);

// Writes the cache's configuration to the chosen file, replacing it whole or not at all. A
// file that cannot be written is refused with its reason, and the file dialog stays open.
void export_configuration(const TcvnObjectMgr& cache, const TransferPrompts& prompts);

// Reads the chosen file and, when the user agrees, imports it. True when the user chose a
// file (the caller then reloads the cache, whatever came of the import).
[[nodiscard]] bool import_configuration(const TransferPrompts& prompts);

}  // namespace deskpane
