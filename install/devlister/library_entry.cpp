// The entry points of libdevlister.so, the in-process server of cPrntrUtils.

#include <memory>

#include "install/devlister/prntr_utils_object.h"
#include "platform/com/inprocess_server.h"

namespace {

namespace com = platform::com;

// Built once on first use, as a function-local static, and shared by every entry point below. Its
// lambda makes each new PrntrUtilsObject.
com::InprocessServer& server() {
  static com::InprocessServer instance(devlister::prntr_utils_class(), devlister::devlister_type_library(),
                                       [] { return std::make_unique<devlister::PrntrUtilsObject>(); });
  return instance;
}

}  // namespace

// C linkage and default visibility keep these names unmangled and exported, so they can be looked
// up by name in the shared library.
#define DEVLISTER_API extern "C" __attribute__((visibility("default")))

DEVLISTER_API com::HRESULT DllGetClassObject(const char* clsid, std::unique_ptr<com::Dispatch>* object) {
  return server().get_class_object(clsid, object);
}
DEVLISTER_API com::HRESULT DllCanUnloadNow() { return server().can_unload_now(); }
DEVLISTER_API com::HRESULT DllRegisterServer() {
  return server().register_server(reinterpret_cast<const void*>(&DllRegisterServer));
}
DEVLISTER_API com::HRESULT DllUnregisterServer() { return server().unregister_server(); }
