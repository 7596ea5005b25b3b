/*
 * Builds the frame both wizards share: three buttons parented to the dialog, the pages above a
 * right-aligned button row, and the Next caption carrying its N mnemonic.
 */
#include "deskpane/wizard_frame/wizard_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "deskpane/dialogs/frame_on_screen.h"

namespace deskpane {

WizardButtons lay_out_wizard(QDialog* dialog, QStackedWidget* pages) {
  const WizardButtons buttons{new QPushButton("< &Back", dialog), new QPushButton(next_caption("Next >"), dialog),
                              new QPushButton("Cancel", dialog)};
  // Next is the default button, so Enter advances the wizard.
  buttons.next->setDefault(true);
  keep_frame_on_screen(*dialog);
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : {buttons.back, buttons.next, buttons.cancel}) row->addWidget(button);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(pages);
  layout->addLayout(row);
  return buttons;
}

QString next_caption(std::string_view caption) {
  QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
  // Worked: "A&B" becomes "A&&B", which shows a single ampersand.
  text.replace('&', "&&");  // a caption's own ampersand stays a character
  // Worked: "Next >" gives "&Next >", "Finished" gives "Fi&nished", and "Close", which has no n,
  // gives "&Close".
  qsizetype at = text.indexOf('N', 0, Qt::CaseInsensitive);
  if (at < 0) at = 0;
  return text.insert(at, '&');
}

void set_next_caption(QPushButton* next, std::string_view caption) { next->setText(next_caption(caption)); }

}  // namespace deskpane
