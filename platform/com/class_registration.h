#pragma once
// What a server program writes under HKEY_CLASSES_ROOT so that clients find it: its AppID,
// its classes (ProgIDs and the program that serves them) and its type library with the
// interfaces it describes. Unregistering removes what registering wrote and leaves the shared
// parent keys (AppID, CLSID, TypeLib, Interface) in place. Registering twice is harmless, and
// so is unregistering what is not there.
//
// Values are written as they are, never through a script text, so a path with quotes or
// blanks arrives unchanged. Each call is one registry transaction: it writes all or nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace platform::com {

// HKCR\AppID\{app_id} (default value: name) and HKCR\AppID\<image_name> (value AppID).
struct AppIdEntry {
  Guid app_id;
  std::string name;        // "Msgrelay"
  std::string image_name;  // "Msgrelay.EXE"
};

// HKCR\CLSID\{clsid} with ProgID, VersionIndependentProgID, and the server: AppID and
// LocalServer32 for a program, InprocServer32 (with its ThreadingModel) for a library; and the
// two ProgID keys, each with the description and a CLSID subkey.
struct ClassEntry {
  Guid clsid;
  std::string description;
  std::string prog_id;
  std::string version_independent_prog_id;
  Guid app_id;
  std::filesystem::path local_server;     // absolute path of the server program, or empty
  std::filesystem::path inproc_server{};  // absolute path of the server library, or empty
  std::string threading_model = "Both";   // of an in-process server
};

struct InterfaceEntry {
  Guid iid;
  std::string name;  // "IMsgBoxer"
};

// HKCR\TypeLib\{libid}\<version> with its description, the file that holds it (0\win32),
// FLAGS and HELPDIR; HKCR\Interface\{iid} for each interface, pointing back at the library.
struct TypeLibraryEntry {
  Guid libid;
  std::string version = "1.0";
  std::string description;
  std::filesystem::path file;
  std::vector<InterfaceEntry> interfaces;
};

[[nodiscard]] HRESULT register_app_id(const AppIdEntry& entry);
HRESULT unregister_app_id(const AppIdEntry& entry);
[[nodiscard]] HRESULT register_class(const ClassEntry& entry);
HRESULT unregister_class(const ClassEntry& entry);
[[nodiscard]] HRESULT register_type_library(const TypeLibraryEntry& entry);
HRESULT unregister_type_library(const TypeLibraryEntry& entry);

// The program registered to serve a class (LocalServer32). REGDB_E_CLASSNOTREG when the class
// or its LocalServer32 is missing or names no absolute path.
[[nodiscard]] std::optional<std::filesystem::path> local_server_of(const Guid& clsid, HRESULT& hr);
// The same for the library registered to serve a class in-process (InprocServer32).
[[nodiscard]] std::optional<std::filesystem::path> inproc_server_of(const Guid& clsid, HRESULT& hr);

}  // namespace platform::com
