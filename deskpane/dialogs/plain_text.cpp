/*
 * Shows outside text literally in Qt widgets: labels and boxes are switched to plain text, while
 * tool tips, which have no such switch, are escaped into markup.
 */
#include "deskpane/dialogs/plain_text.h"

#include <QLabel>

namespace deskpane {

QLabel* plain_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString plain_tooltip(const QString& text) {
  if (text.isEmpty()) return text;
  // The paragraph makes Qt read the tip as rich text, the escaping shows any tags literally, and
  // pre-wrap keeps its blanks and line breaks.
  return "<p style=\"white-space:pre-wrap\">" + text.toHtmlEscaped() + "</p>";
}

QMessageBox::StandardButton plain_box(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                      const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace deskpane
