#pragma once
// Texts from the store, from printers and servers, and from imported files are shown as they
// stand: Qt would otherwise guess that a text with tags is markup and render it (pictures,
// fonts, links). Every label, tool tip and box that can show such a text goes through here.

#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

namespace deskpane {

// A label that never interprets its text.
QLabel* plain_label(const QString& text, QWidget* parent);

// A tool tip that shows the text literally (tool tips have no plain-text switch).
QString plain_tooltip(const QString& text);

// A modal box above `parent` with its text shown literally; the button pressed.
QMessageBox::StandardButton plain_box(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                      const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace deskpane
