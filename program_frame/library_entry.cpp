// The exported entry points of an in-process server library, over the class the library serves.

#include "program_frame/library_entry.h"

#include <memory>
#include <utility>

#include "platform/com/inprocess_server.h"

namespace {

namespace com = platform::com;

// Builds the server from the served class: its two registry entries come from the identity, and
// its factory is moved in.
com::InprocessServer make_server(program_frame::ServedLibraryClass served) {
  return com::InprocessServer(program_frame::class_entry(served.identity),
                              program_frame::type_library_entry(served.identity), std::move(served.factory));
}

// This is a function-local static, so served_class() is asked only once, on the first call of any
// entry point. Every later call shares this server.
com::InprocessServer& server() {
  static com::InprocessServer instance = make_server(program_frame::served_class());
  return instance;
}

}  // namespace

// Exports the entry points under their plain C names and makes them visible outside the shared
// library, so they can be looked up by name.
#define LIBRARY_API extern "C" __attribute__((visibility("default")))

LIBRARY_API com::HRESULT DllGetClassObject(const char* clsid, std::unique_ptr<com::Dispatch>* object) {
  return server().get_class_object(clsid, object);
}
LIBRARY_API com::HRESULT DllCanUnloadNow() { return server().can_unload_now(); }
// Passes an address inside this library's own code. The entries leave out the library's path,
// which registration fills in.
LIBRARY_API com::HRESULT DllRegisterServer() {
  return server().register_server(reinterpret_cast<const void*>(&DllRegisterServer));
}
LIBRARY_API com::HRESULT DllUnregisterServer() { return server().unregister_server(); }
