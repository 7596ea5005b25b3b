#pragma once
// The program's start and end: one instance per user, the hand-over of a second start's
// arguments, and the run of the first instance until it is told to end.

namespace deskpane {

int run_deskpane(int argc, char** argv);

}  // namespace deskpane
