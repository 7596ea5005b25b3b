/*
 * Wraps dlopen, dlsym and dlclose in a move-only owner of one library handle. load checks the
 * name, clears any older loader error and opens the file. load_from_descriptor goes through load
 * with the /proc/self/fd path of an open file, then keeps that descriptor in the result. release,
 * run by the destructor and by move assignment, closes the handle first and only then decides what
 * happens to the descriptor.
 */
#include "platform/dynlib/library.h"

#include <utility>

#include <dlfcn.h>

namespace platform::dynlib {
namespace {

// dlerror gives null when nothing was recorded since its last call, so the fallback keeps the
// error text non-empty.
std::string loader_error(const char* fallback) {
  const char* text = ::dlerror();
  return text != nullptr ? text : fallback;
}

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::optional<Library> Library::load(const std::string& file, std::string& error) {
  // c_str() would stop at an embedded NUL and name a shorter file than the string holds, so such a
  // name is refused.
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

std::optional<Library> Library::load_from_descriptor(files::UniqueFd file, std::string& error) {
  if (!file) {
    error = "invalid library descriptor";
    return std::nullopt;
  }
  // Descriptor 7 becomes "/proc/self/fd/7". The descriptor moves into the library only on success;
  // on failure it closes when `file` leaves scope.
  std::optional<Library> library = load(descriptor_path(file.get()), error);
  if (library) library->file_ = std::move(file);
  return library;
}

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), file_(std::move(other.file_)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
    file_ = std::move(other.file_);
  }
  return *this;
}

Library::~Library() { release(); }

void Library::release() {
  // The handle is dropped before the descriptor is looked at, so the check below sees whether
  // other references keep the library mapped.
  if (handle_ != nullptr) ::dlclose(std::exchange(handle_, nullptr));
  if (!file_) return;
  // The loader knows the library by its descriptor path. A library that stays mapped after
  // the close keeps its descriptor, so that the number never names another file to it.
  const std::string path = descriptor_path(file_.get());
  // RTLD_NOLOAD only finds a library that is still mapped, and adds a reference that the next line
  // drops again.
  if (void* still = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    ::dlclose(still);
    (void)file_.release();
    return;
  }
  file_.reset();
}

void* Library::symbol(const std::string& name, std::string* error) const {
  // A moved-from Library has a null handle and gets the same answer as a bad name.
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
