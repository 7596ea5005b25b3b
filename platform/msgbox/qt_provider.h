#pragma once
// Message boxes as Qt dialogs, for desktop programs. Needs a QApplication and must be used
// from its thread. Texts are shown as plain text, never interpreted as markup.

#include "platform/msgbox/msgbox.h"

namespace platform::msgbox {

class QtProvider final : public Provider {
 public:
  Answer show(const Box& box) override;
};

}  // namespace platform::msgbox
