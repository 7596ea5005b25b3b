#pragma once
// The program's message boxes as Qt dialogs, for its own code and for the library's: both
// show their boxes through one provider while this lives; afterwards both go back to stderr.

#include <memory>

#include "platform/msgbox/qt_provider.h"

namespace deskpane {

class ProgramBoxes {
 public:
  ProgramBoxes();
  ~ProgramBoxes();
  ProgramBoxes(const ProgramBoxes&) = delete;
  ProgramBoxes& operator=(const ProgramBoxes&) = delete;

 private:
  std::shared_ptr<platform::msgbox::QtProvider> provider_ = std::make_shared<platform::msgbox::QtProvider>();
};

}  // namespace deskpane
