/*
 * Draws each icon as a filled disc with a white bold glyph. look_of picks the colour and glyph by
 * state index, and program_icon repeats one look at several sizes.
 */
#include "deskpane/icons/state_images.h"

#include <QPainter>
#include <QPixmap>

namespace deskpane {
namespace {

struct Look {
  QColor fill;
  QString glyph;
};

// 0 started, 1 queued or printing, 2 printed, 3 failed, 4 and 5 the same with warnings,
// 9 cancelled; the indexes between are not used by any state.
Look look_of(int index) {
  switch (index) {
    case 1: return {QColor(0x2b, 0x6c, 0xd4), QStringLiteral("\u25B6")};
    case 2: return {QColor(0x2e, 0x9e, 0x44), QStringLiteral("\u2713")};
    case 3: return {QColor(0xd0, 0x30, 0x30), QStringLiteral("\u2715")};
    case 4: return {QColor(0xe0, 0xa0, 0x10), QStringLiteral("!")};
    case 5: return {QColor(0xe0, 0xa0, 0x10), QStringLiteral("\u25B6")};
    case 9: return {QColor(0x70, 0x70, 0x70), QStringLiteral("\u2012")};
    // Index 0, the unused indexes and any out-of-range index all get this look.
    default: return {QColor(0x90, 0x90, 0x90), QStringLiteral("\u2026")};
  }
}

QPixmap disc(const QColor& fill, const QString& glyph, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  // The disc is inset by one pixel so its antialiased edge is not cut off at the pixmap's border.
  painter.drawEllipse(1, 1, size - 2, size - 2);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  // The glyph height is five eighths of the disc, which gives 10 pixels at size 16.
  font.setPixelSize(size * 5 / 8);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  return pixmap;
}

}  // namespace

QIcon job_state_icon(int index) {
  const Look look = look_of(index);
  return QIcon(disc(look.fill, look.glyph, 16));
}

QIcon program_icon() {
  QIcon icon;
  // Several sizes let QIcon pick the closest one for each place it is drawn.
  for (int size : {16, 22, 24, 32, 48}) icon.addPixmap(disc(QColor(0x1d, 0x4f, 0x91), QStringLiteral("P"), size));
  return icon;
}

}  // namespace deskpane
