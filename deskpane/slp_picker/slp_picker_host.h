#pragma once
// The program's one picker. It opens for a pick request and is not modal: while it waits for
// the user, every other window of the program stays in reach (the icon opens the status
// window, where the user may look at the jobs before choosing), and the program's messages
// and timer go on as they do without it. A request that comes while it is open is ignored:
// the task manager asks for one job at a time. An unanswered picker that the program ends
// with sends its cancel.

#include <cstdint>

#include <QPointer>

#include "deskpane/slp_picker/slp_picker.h"

namespace deskpane {

class SlpPickerHost {
 public:
  SlpPickerHost() = default;
  SlpPickerHost(const SlpPickerHost&) = delete;
  SlpPickerHost& operator=(const SlpPickerHost&) = delete;
  ~SlpPickerHost();

  // Shows the picker for the job, unless one is open or the job is gone.
  void open(std::uint32_t job, std::uint32_t thread);
  // The open picker; null when none is.
  TfrmSlpPicker* picker() const;

 private:
  // Deleted once it closes, answered.
  QPointer<TfrmSlpPicker> picker_;
};

}  // namespace deskpane
