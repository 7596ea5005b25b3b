#pragma once
// The pictures of the job states (image indexes 0 to 9) and the program's own icon, drawn
// rather than loaded, so the program needs no image files.

#include <QIcon>

namespace deskpane {

QIcon job_state_icon(int index);
QIcon program_icon();

}  // namespace deskpane
