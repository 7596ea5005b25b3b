/*
 * Carries out the exported entry points of an in-process server for its one class:
 * get_class_object wraps each new object in CountedObject so the shared ServerLocks count it until
 * its destruction, which can_unload_now reads, and register_server and unregister_server write or
 * remove the class and type-library entries.
 */
#include "platform/com/inprocess_server.h"

#include "platform/com/module_path.h"

namespace platform::com {
namespace {

// An object of the library that counts in its locks while it lives.
class CountedObject final : public Dispatch {
 public:
  CountedObject(std::unique_ptr<Dispatch> object, ServerLocks& locks) : object_(std::move(object)), locks_(locks) {
    locks_.lock();
  }
  ~CountedObject() override {
    // The wrapped object is destroyed before the unlock, so the count never reaches zero while the
    // object still lives.
    object_.reset();
    locks_.unlock();
  }
  HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                 std::vector<std::string>& results) override {
    return object_->invoke(dispid, args, results);
  }

 private:
  std::unique_ptr<Dispatch> object_;
  ServerLocks& locks_;
};

}  // namespace

HRESULT InprocessServer::get_class_object(const char* clsid, std::unique_ptr<Dispatch>* object) {
  if (object == nullptr || clsid == nullptr) return E_INVALIDARG;
  auto wanted = Guid::parse(clsid);
  // A text that does not parse counts as another class.
  if (!wanted || *wanted != entry_.clsid) return CLASS_E_CLASSNOTAVAILABLE;
  auto made = factory_ ? factory_() : nullptr;
  if (!made) return E_OUTOFMEMORY;
  *object = std::make_unique<CountedObject>(std::move(made), locks_);
  return S_OK;
}

HRESULT InprocessServer::register_server(const void* address_in_library) const {
  auto path = module_path_of(address_in_library);
  if (!path) return E_UNEXPECTED;
  ClassEntry entry = entry_;
  entry.inproc_server = *path;
  TypeLibraryEntry library = type_library_;
  library.file = *path;
  // Works on copies, so the stored entries keep no path; the type library is registered only once
  // the class is.
  if (HRESULT hr = register_class(entry); failed(hr)) return hr;
  return register_type_library(library);
}

HRESULT InprocessServer::unregister_server() const {
  if (HRESULT hr = unregister_class(entry_); failed(hr)) return hr;
  return unregister_type_library(type_library_);
}

}  // namespace platform::com
