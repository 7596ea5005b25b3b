#pragma once
// Message boxes as Qt dialogs, for desktop programs. Needs a QApplication and must be used
// from its thread. Texts are shown as plain text, never interpreted as markup. A box opens
// above the window the user is busy with (the modal dialog, else the active window).

#include "platform/msgbox/msgbox.h"

namespace platform::msgbox {

class QtProvider final : public Provider {
 public:
  Answer show(const Box& box) override;
};

}  // namespace platform::msgbox
