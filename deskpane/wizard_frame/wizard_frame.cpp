#include "deskpane/wizard_frame/wizard_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace deskpane {

WizardButtons lay_out_wizard(QDialog* dialog, QStackedWidget* pages) {
  const WizardButtons buttons{new QPushButton("< Back", dialog), new QPushButton("Next >", dialog),
                              new QPushButton("Cancel", dialog)};
  buttons.next->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : {buttons.back, buttons.next, buttons.cancel}) row->addWidget(button);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(pages);
  layout->addLayout(row);
  return buttons;
}

}  // namespace deskpane
