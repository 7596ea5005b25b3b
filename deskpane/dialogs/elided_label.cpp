/*
 * Paints its text cut to its width and keeps its tool tip in step: set_full_text and resizeEvent
 * both recompute it, because either can change whether the text fits.
 */
#include "deskpane/dialogs/elided_label.h"

#include <QPainter>
#include <QStyle>

#include "deskpane/dialogs/plain_text.h"

namespace deskpane {
namespace {

constexpr int kShortestShown = 40;  // pixels a cut label still keeps

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // An Ignored horizontal policy lets layouts shrink the label below its text's width.
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void ElidedLabel::set_full_text(const QString& text) {
  setText(text);
  update_tooltip();
}

bool ElidedLabel::elided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

QSize ElidedLabel::minimumSizeHint() const {
  // At most 40 pixels, less when the whole text is narrower than that.
  return {std::min(kShortestShown, QLabel::minimumSizeHint().width()), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect room = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
  // TextSingleLine keeps line breaks in the text from wrapping it onto more lines.
  style()->drawItemText(&painter, room, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                        shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  update_tooltip();
}

// The tool tip is set only while the full text is wider than the contents rectangle, and cleared
// otherwise.
void ElidedLabel::update_tooltip() { setToolTip(elided() ? plain_tooltip(text()) : QString()); }

}  // namespace deskpane
