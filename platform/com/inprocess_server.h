#pragma once
// The library side of an in-process server (see inprocess.h): what its exported entry points
// do for its one class. The library keeps one of these for its lifetime; objects count in its
// locks until they are destroyed, so that the library can tell when it may be unloaded.

#include <memory>

#include "platform/com/class_registration.h"
#include "platform/com/dispatch.h"
#include "platform/com/hresult.h"
#include "platform/com/server_locks.h"

namespace platform::com {

class InprocessServer {
 public:
  InprocessServer(ClassEntry entry, TypeLibraryEntry type_library, ClassFactory factory)
      : entry_(std::move(entry)), type_library_(std::move(type_library)), factory_(std::move(factory)) {}

  // CLASS_E_CLASSNOTAVAILABLE for another class.
  [[nodiscard]] HRESULT get_class_object(const char* clsid, std::unique_ptr<Dispatch>* object);
  HRESULT can_unload_now() const { return locks_.count() == 0 ? S_OK : S_FALSE; }
  // The class with InprocServer32 = the library that holds `address_in_library`, and its type
  // library; unregistering removes both.
  [[nodiscard]] HRESULT register_server(const void* address_in_library) const;
  HRESULT unregister_server() const;

 private:
  ClassEntry entry_;
  TypeLibraryEntry type_library_;
  ClassFactory factory_;
  mutable ServerLocks locks_;
};

}  // namespace platform::com
