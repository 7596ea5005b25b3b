/*
 * Keeps the single RegObjectStore in a function-local static, made on demand and torn down
 * explicitly.
 */
#include "spoolcore/store/object_store.h"

#include <memory>
#include <new>

#include "spoolcore/store/reg_object_store.h"

namespace spoolcore {

namespace {

std::unique_ptr<RegObjectStore>& the_store() {
  static std::unique_ptr<RegObjectStore> store;
  return store;
}

}  // namespace

RegObjectStore* object_store() { return the_store().get(); }

bool create_object_store() {
  // A second create keeps the existing store and its objects.
  if (the_store()) return true;
  try {
    the_store() = std::make_unique<RegObjectStore>();
  } catch (const std::bad_alloc&) {
    // Only an allocation failure becomes false; other exceptions pass through.
    return false;
  }
  return true;
}

void destroy_object_store() {
  if (!the_store()) return;
  the_store()->clear();
  the_store().reset();
}

}  // namespace spoolcore
