#pragma once
// The frame both wizards share: the page notebook above a row of "< Back", "Next >" and
// "Cancel", laid out in the dialog.

class QDialog;
class QPushButton;
class QStackedWidget;

namespace deskpane {

struct WizardButtons {
  QPushButton* back;
  QPushButton* next;
  QPushButton* cancel;
};

WizardButtons lay_out_wizard(QDialog* dialog, QStackedWidget* pages);

}  // namespace deskpane
