/*
 * Routes the program's boxes and the library's boxes through one shared Qt provider while it
 * lives, and removes it from both, in reverse order, on destruction.
 */
#include "deskpane/app/program_boxes.h"

#include "spoolcore/private/box_provider.h"

namespace deskpane {

ProgramBoxes::ProgramBoxes() {
  platform::msgbox::set_provider(provider_);
  qsaSetBoxProvider(provider_.get());
}

ProgramBoxes::~ProgramBoxes() {
  qsaSetBoxProvider(nullptr);
  platform::msgbox::set_provider(nullptr);
}

}  // namespace deskpane
