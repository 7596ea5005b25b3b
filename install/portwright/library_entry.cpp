// The entry points of libportwright.so, the in-process server of MonSetup.

#include <memory>

#include "install/portwright/mon_setup.h"
#include "platform/com/inprocess_server.h"

namespace {

namespace com = platform::com;

// This function-local static is built on the first call to any entry point. Each created object is
// a new MonSetup.
com::InprocessServer& server() {
  static com::InprocessServer instance(portwright::mon_setup_class(), portwright::portwright_type_library(),
                                       [] { return std::make_unique<portwright::MonSetup>(); });
  return instance;
}

}  // namespace

// The entry points use C linkage and default visibility, so a loader finds them by their plain
// names.
#define PORTWRIGHT_API extern "C" __attribute__((visibility("default")))

PORTWRIGHT_API com::HRESULT DllGetClassObject(const char* clsid, std::unique_ptr<com::Dispatch>* object) {
  return server().get_class_object(clsid, object);
}
PORTWRIGHT_API com::HRESULT DllCanUnloadNow() { return server().can_unload_now(); }
PORTWRIGHT_API com::HRESULT DllRegisterServer() {
  // The address of an exported function of this library is handed to the registration.
  return server().register_server(reinterpret_cast<const void*>(&DllRegisterServer));
}
PORTWRIGHT_API com::HRESULT DllUnregisterServer() { return server().unregister_server(); }
