#include "deskpane/wizard_frame/wizard_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace deskpane {

WizardButtons lay_out_wizard(QDialog* dialog, QStackedWidget* pages) {
  const WizardButtons buttons{new QPushButton("< Back", dialog), new QPushButton("Next >", dialog),
                              new QPushButton("Cancel", dialog)};
  buttons.next->setDefault(true);
  // The captions change from page to page ("Next >", "Finished"); Alt+N and Alt+B press the
  // two buttons whatever they read, as their mouse clicks do.
  const auto press = [dialog](const char* keys, QPushButton* button) {
    QObject::connect(new QShortcut(QKeySequence(keys), dialog), &QShortcut::activated, button, [button] {
      if (button->isVisible() && button->isEnabled()) button->click();
    });
  };
  press("Alt+N", buttons.next);
  press("Alt+B", buttons.back);
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : {buttons.back, buttons.next, buttons.cancel}) row->addWidget(button);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(pages);
  layout->addLayout(row);
  return buttons;
}

}  // namespace deskpane
