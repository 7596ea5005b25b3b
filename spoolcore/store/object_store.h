#pragma once
// The process's one object store: the objects of the kind loaded last, part of the library's
// process state. It exists from the first qsaInitialize to qsaDeInitialize.

namespace spoolcore {

class RegObjectStore;

// The store, or null before qsaInitialize and after qsaDeInitialize.
RegObjectStore* object_store();
// Makes the store when there is none; false when it cannot be made.
[[nodiscard]] bool create_object_store();
// Destroys the store and the objects it holds.
void destroy_object_store();

}  // namespace spoolcore
