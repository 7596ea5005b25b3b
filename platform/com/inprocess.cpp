#include "platform/com/inprocess.h"

#include <utility>

#include "platform/com/class_registration.h"
#include "platform/dynlib/installed_plugin.h"

namespace platform::com {
namespace {

// Keeps the library loaded for as long as its object lives, and the object gone first.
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
  std::unique_ptr<Dispatch> object;
  hr = (**entry)(clsid.text().c_str(), &object);
  if (failed(hr) || !object) {
    if (succeeded(hr)) hr = E_OUTOFMEMORY;
    return nullptr;
  }
  return std::make_unique<InprocessObject>(std::move(*library), std::move(object));
}

}  // namespace platform::com
