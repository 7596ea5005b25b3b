#pragma once
// The entry points of an in-process server library (see platform/com/inprocess.h), the same for
// every library: library_entry.cpp exports them, and the library that links it says which class
// it serves by defining served_class() (and nothing else).

#include "platform/com/dispatch.h"
#include "program_frame/library_class.h"

namespace program_frame {

struct ServedLibraryClass {
  LibraryClass identity;
  platform::com::ClassFactory factory;
};

// Defined once in each library: its class, asked for once, when an entry point is first called.
ServedLibraryClass served_class();

}  // namespace program_frame
