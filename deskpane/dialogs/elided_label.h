#pragma once
// A one-line label for texts of any length: plain text, cut with "…" where the room ends, the
// whole text in its tool tip when cut. It never asks for more room than a short text needs, so
// a long text cannot widen its window.

#include <QLabel>

namespace deskpane {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  // The whole text (text() keeps it too); shown cut when the label is narrower.
  void set_full_text(const QString& text);
  [[nodiscard]] bool elided() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void update_tooltip();
};

}  // namespace deskpane
