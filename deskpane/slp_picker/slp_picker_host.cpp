/*
 * Keeps at most one open picker through a QPointer, which clears itself when the picker, set to
 * delete on close, is deleted.
 */
#include "deskpane/slp_picker/slp_picker_host.h"

namespace deskpane {

// A picker still alive when the host ends is deleted here, and its destructor sends the cancel if
// it was not answered.
SlpPickerHost::~SlpPickerHost() { delete picker_.data(); }

// An answered picker not yet deleted counts as none, so the next request may open a new one.
TfrmSlpPicker* SlpPickerHost::picker() const { return picker_ && !picker_->answered() ? picker_.data() : nullptr; }

void SlpPickerHost::open(std::uint32_t job, std::uint32_t thread) {
  // A job number of 0 is ignored.
  if (job == 0 || picker()) return;
  auto* picker = new TfrmSlpPicker(job, thread);  // deletes itself when it closes
  picker->setAttribute(Qt::WA_DeleteOnClose);
  if (!picker->load_job()) {
    // The job is gone: load_job already sent the cancel, so this delete sends nothing more.
    delete picker;
    return;
  }
  picker_ = picker;
  picker->show();
  picker->raise();
  picker->activateWindow();
}

}  // namespace deskpane
