/*
 * Writes and removes the HKEY_CLASSES_ROOT entries for an AppID, a class and a type library, and
 * looks up the server path registered for a class. Registering builds a list of key paths with
 * their string values and hands it to write_keys, which applies them all inside one transaction on
 * the root and commits only if every create and set succeeded. Unregistering passes whole trees to
 * remove_trees, also in one transaction, counting keys that are already gone as success. Registry
 * statuses become HRESULTs through from_status.
 */
#include "platform/com/class_registration.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/registry/registry.h"

namespace platform::com {
namespace {

using registry::RegKey;
using registry::RootKey;
using registry::Status;

// The status number is taken as a Win32 code: one whose number is 0 becomes S_OK, any other a
// system-facility failure.
HRESULT from_status(Status status) { return hresult_from_win32(static_cast<std::uint32_t>(status)); }

// One key below HKEY_CLASSES_ROOT and the text values to set in it.
struct KeyWrite {
  std::string path;
  std::vector<std::pair<std::string, std::string>> values;  // name ("" = default), text
};

// Creates the root if needed, then each path and its values; any failure returns before commit, so
// the call keeps none of its writes.
HRESULT write_keys(const std::vector<KeyWrite>& writes) {
  RegKey root;
  if (Status s = registry::create_key(RootKey::ClassesRoot, "", root); s != Status::Ok) return from_status(s);
  registry::Transaction transaction(root);
  if (transaction.status() != Status::Ok) return from_status(transaction.status());
  for (const KeyWrite& write : writes) {
    RegKey key;
    if (Status s = root.create(write.path, key); s != Status::Ok) return from_status(s);
    for (const auto& [name, text] : write.values)
      if (Status s = key.set_string(name, text); s != Status::Ok) return from_status(s);
  }
  return from_status(transaction.commit());
}

// Removes whole key trees; keys that are not there are fine.
HRESULT remove_trees(std::initializer_list<std::string> paths) {
  RegKey root;
  // A root that does not exist means nothing was ever registered, so there is nothing to remove.
  Status opened = registry::open_key(RootKey::ClassesRoot, "", registry::Access::All, root);
  if (opened == Status::NotFound) return S_OK;
  if (opened != Status::Ok) return from_status(opened);
  registry::Transaction transaction(root);
  if (transaction.status() != Status::Ok) return from_status(transaction.status());
  for (const std::string& path : paths) {
    // Empty paths are skipped so a caller can pass "" for an optional tree, as unregister_app_id
    // does without an image name.
    if (path.empty()) continue;
    Status s = root.delete_tree(path);
    // delete_subkey runs only after delete_tree succeeded; NotFound from either step counts as
    // already removed.
    if (s == Status::Ok) s = root.delete_subkey(path);
    if (s != Status::Ok && s != Status::NotFound) return from_status(s);
  }
  return from_status(transaction.commit());
}

std::string type_library_key(const TypeLibraryEntry& entry) { return "TypeLib\\" + entry.libid.text(); }

// The absolute path registered under the class's key `server_key`.
std::optional<std::filesystem::path> server_of(const Guid& clsid, const char* server_key, HRESULT& hr) {
  // hr starts as REGDB_E_CLASSNOTREG so every early return reports the class as not registered;
  // only full success sets S_OK.
  hr = REGDB_E_CLASSNOTREG;
  RegKey key;
  if (registry::open_key(RootKey::ClassesRoot, "CLSID\\" + clsid.text() + "\\" + server_key, registry::Access::Read,
                         key) != Status::Ok)
    return std::nullopt;
  std::string text;
  if (key.get_string("", text) != Status::Ok) return std::nullopt;
  std::filesystem::path path(text);
  // A relative path is refused like a missing one: a bare program name yields nothing and
  // REGDB_E_CLASSNOTREG.
  if (!path.is_absolute()) return std::nullopt;
  hr = S_OK;
  return path;
}

}  // namespace

HRESULT register_app_id(const AppIdEntry& entry) {
  return write_keys({{"AppID\\" + entry.app_id.text(), {{"", entry.name}}},
                     {"AppID\\" + entry.image_name, {{"AppID", entry.app_id.text()}}}});
}

HRESULT unregister_app_id(const AppIdEntry& entry) {
  // An empty image name is passed as "" and skipped; "AppID\\" + "" would instead name the shared
  // AppID key itself.
  return remove_trees({"AppID\\" + entry.app_id.text(), entry.image_name.empty() ? "" : "AppID\\" + entry.image_name});
}

HRESULT register_class(const ClassEntry& entry) {
  const std::string clsid = entry.clsid.text();
  const std::string key = "CLSID\\" + clsid;
  std::vector<KeyWrite> writes{
      {entry.prog_id, {{"", entry.description}}},
      {entry.prog_id + "\\CLSID", {{"", clsid}}},
      {entry.version_independent_prog_id, {{"", entry.description}}},
      {entry.version_independent_prog_id + "\\CLSID", {{"", clsid}}},
      {key + "\\ProgID", {{"", entry.prog_id}}},
      {key + "\\VersionIndependentProgID", {{"", entry.version_independent_prog_id}}},
  };
  // With a local server the CLSID key also gets its AppID value and a LocalServer32 key; without
  // one it carries only the description.
  if (!entry.local_server.empty()) {
    writes.push_back({key, {{"", entry.description}, {"AppID", entry.app_id.text()}}});
    writes.push_back({key + "\\LocalServer32", {{"", entry.local_server.string()}}});
  } else {
    writes.push_back({key, {{"", entry.description}}});
  }
  // The in-process key is decided on its own, so one entry may register both kinds of server.
  if (!entry.inproc_server.empty())
    writes.push_back(
        {key + "\\InprocServer32", {{"", entry.inproc_server.string()}, {"ThreadingModel", entry.threading_model}}});
  return write_keys(writes);
}

HRESULT unregister_class(const ClassEntry& entry) {
  // Removes the CLSID tree and both ProgID trees; the AppID keys are left to unregister_app_id.
  return remove_trees({"CLSID\\" + entry.clsid.text(), entry.prog_id, entry.version_independent_prog_id});
}

HRESULT register_type_library(const TypeLibraryEntry& entry) {
  // Every key of the library sits below its version key, e.g. "TypeLib\\{libid}\\1.0".
  const std::string version_key = type_library_key(entry) + "\\" + entry.version;
  std::vector<KeyWrite> writes{
      {version_key, {{"", entry.description}}},
      {version_key + "\\0\\win32", {{"", entry.file.string()}}},
      {version_key + "\\FLAGS", {{"", "0"}}},
      {version_key + "\\HELPDIR", {{"", entry.file.parent_path().string()}}},
  };
  // Each interface key points back at this library and its version.
  for (const InterfaceEntry& face : entry.interfaces) {
    const std::string key = "Interface\\" + face.iid.text();
    writes.push_back({key, {{"", face.name}}});
    writes.push_back({key + "\\TypeLib", {{"", entry.libid.text()}, {"Version", entry.version}}});
  }
  return write_keys(writes);
}

// Each remove_trees is a transaction of its own, so a failure stops the call but leaves earlier
// removals done.
HRESULT unregister_type_library(const TypeLibraryEntry& entry) {
  for (const InterfaceEntry& face : entry.interfaces)
    if (HRESULT hr = remove_trees({"Interface\\" + face.iid.text()}); failed(hr)) return hr;
  if (HRESULT hr = remove_trees({type_library_key(entry) + "\\" + entry.version}); failed(hr)) return hr;
  // The library's own key goes with its last version.
  RegKey library;
  if (registry::open_key(RootKey::ClassesRoot, type_library_key(entry), registry::Access::Read, library) != Status::Ok)
    return S_OK;
  std::uint32_t versions = 0;
  // The library key goes only when no version is left beneath it; if the count can't be read, it
  // stays.
  if (library.subkey_count(versions) == Status::Ok && versions == 0) return remove_trees({type_library_key(entry)});
  return S_OK;
}

std::optional<std::filesystem::path> local_server_of(const Guid& clsid, HRESULT& hr) {
  return server_of(clsid, "LocalServer32", hr);
}

std::optional<std::filesystem::path> inproc_server_of(const Guid& clsid, HRESULT& hr) {
  return server_of(clsid, "InprocServer32", hr);
}

}  // namespace platform::com
