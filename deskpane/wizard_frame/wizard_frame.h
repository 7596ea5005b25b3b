#pragma once
// The frame both wizards share: the page notebook above a row of "< Back", "Next >" and
// "Cancel", laid out in the dialog. Back and Next carry the mnemonics Alt+B and Alt+N, which
// press them whatever the Next button reads ("Next >", "Finished").

#include <string_view>

#include <QString>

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

// The caption with the mnemonic N: before its first "N" or "n", else before its first character.
QString next_caption(std::string_view caption);
// Shows the page's caption on the Next button, with the mnemonic N.
void set_next_caption(QPushButton* next, std::string_view caption);

}  // namespace deskpane
