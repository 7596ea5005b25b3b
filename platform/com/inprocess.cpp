#include "platform/com/inprocess.h"

#include <utility>

#include <dlfcn.h>

#include "platform/com/class_registration.h"
#include "platform/dynlib/installed_plugin.h"

namespace platform::com {
namespace {

// Holds the library for as long as its object lives, and the object gone first.
class InprocessObject final : public Dispatch {
 public:
  InprocessObject(dynlib::Library library, std::unique_ptr<Dispatch> object)
      : library_(std::move(library)), object_(std::move(object)) {}
  ~InprocessObject() override { object_.reset(); }
  HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                 std::vector<std::string>& results) override {
    return object_->invoke(dispid, args, results);
  }

 private:
  dynlib::Library library_;
  std::unique_ptr<Dispatch> object_;
};

// A server library stays loaded until the process ends, as it would until the caller ends its
// use of COM: it loads libraries of its own (the CUPS client library) whose state would be
// torn from under them if it were unloaded with its last object.
void keep_loaded(const void* address_in_library) {
  Dl_info info{};
  if (::dladdr(address_in_library, &info) == 0 || info.dli_fname == nullptr) return;
  if (void* again = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(again);
}

}  // namespace

std::unique_ptr<Dispatch> create_inprocess_object(const Guid& clsid, HRESULT& hr) {
  auto path = inproc_server_of(clsid, hr);
  if (!path) return nullptr;
  std::string error;
  auto library = dynlib::load_installed_plugin(path->parent_path(), path->filename().string(), error);
  auto entry = library ? library->function<InprocessEntry>(kGetClassObject) : std::nullopt;
  if (!entry) {
    hr = CO_E_DLLNOTFOUND;
    return nullptr;
  }
  keep_loaded(reinterpret_cast<const void*>(*entry));
  std::unique_ptr<Dispatch> object;
  hr = (**entry)(clsid.text().c_str(), &object);
  if (failed(hr) || !object) {
    if (succeeded(hr)) hr = E_OUTOFMEMORY;
    return nullptr;
  }
  return std::make_unique<InprocessObject>(std::move(*library), std::move(object));
}

}  // namespace platform::com
