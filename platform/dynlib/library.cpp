#include "platform/dynlib/library.h"

#include <utility>

#include <dlfcn.h>

namespace platform::dynlib {
namespace {

std::string loader_error(const char* fallback) {
  const char* text = ::dlerror();
  return text != nullptr ? text : fallback;
}

}  // namespace

std::optional<Library> Library::load(const std::string& file, std::string& error) {
  if (file.empty() || file.find('\0') != std::string::npos) {
    error = "invalid library name";
    return std::nullopt;
  }
  ::dlerror();  // forget an older error
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = loader_error("cannot load library");
    return std::nullopt;
  }
  error.clear();
  return Library(handle);
}

Library::Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Library::~Library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* Library::symbol(const std::string& name, std::string* error) const {
  if (handle_ == nullptr || name.empty() || name.find('\0') != std::string::npos) {
    if (error) *error = "invalid symbol name";
    return nullptr;
  }
  ::dlerror();
  void* address = ::dlsym(handle_, name.c_str());
  if (address == nullptr && error) *error = loader_error("symbol not found");
  return address;
}

}  // namespace platform::dynlib
