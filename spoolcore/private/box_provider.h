#pragma once
// The library's own message boxes (an error of the task manager's start, say) go through the
// library's platform layer, which is not the program's: without a word from the program they
// become lines on stderr. A desktop program lends its provider so that they appear as its own
// boxes. Exported by libspoolcore.so for our own programs only.

#include "platform/msgbox/msgbox.h"
#include "spoolcore/spoolcore.h"

extern "C" {

// From now on the library shows its boxes through `provider`, on the thread that calls the
// library; nullptr goes back to stderr. The program keeps the provider alive until it has
// handed over nullptr.
SPOOLCORE_API void qsaSetBoxProvider(platform::msgbox::Provider* provider);
}
