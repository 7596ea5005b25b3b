#pragma once
// In-process servers: a shared library registered under InprocServer32 that makes objects of
// its classes inside the caller's process. The library exports, with C linkage:
//   DllGetClassObject(clsid text, out object) -> HRESULT: one new object of the class;
//   DllCanUnloadNow() -> S_OK when none of its objects lives, else S_FALSE;
//   DllRegisterServer() / DllUnregisterServer() -> HRESULT: its registry entries.

#include <memory>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace platform::com {

using InprocessEntry = HRESULT(const char* clsid, std::unique_ptr<Dispatch>* object);
using InprocessCall = HRESULT();
inline constexpr const char* kGetClassObject = "DllGetClassObject";
inline constexpr const char* kCanUnloadNow = "DllCanUnloadNow";
inline constexpr const char* kRegisterServer = "DllRegisterServer";
inline constexpr const char* kUnregisterServer = "DllUnregisterServer";

// An object of the class from its registered library, which then stays loaded until the
// process ends. Errors: REGDB_E_CLASSNOTREG when no library is registered, CO_E_DLLNOTFOUND
// when it cannot be loaded (as root only a library of root's that nobody else may write) or
// exports no entry, else the library's answer.
std::unique_ptr<Dispatch> create_inprocess_object(const Guid& clsid, HRESULT& hr);

}  // namespace platform::com
