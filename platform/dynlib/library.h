#pragma once
// A loaded shared library (dlopen with every symbol bound at load and kept private to this
// library). A plain file name is searched along the usual library path; a name with a "/"
// is used as it is. The library is unloaded when the last Library for it goes away.

#include <optional>
#include <string>
#include <type_traits>

#include "platform/files/unique_fd.h"

namespace platform::dynlib {

class Library {
 public:
  // The library, or nothing with the loader's error text in `error`.
  [[nodiscard]] static std::optional<Library> load(const std::string& file, std::string& error);
  // The library of an open file: exactly that file is loaded, whatever its name now names.
  // The descriptor stays open while the library is loaded.
  [[nodiscard]] static std::optional<Library> load_from_descriptor(files::UniqueFd file, std::string& error);

  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  // The address of an exported symbol, or nullptr (with the loader's text in `error` when
  // given).
  void* symbol(const std::string& name, std::string* error = nullptr) const;

  // An exported function as a typed pointer, e.g. function<int(unsigned*)>("Count");
  // nothing when the library does not export the name. The type is the caller's promise.
  template <typename Signature>
  [[nodiscard]] std::optional<Signature*> function(const std::string& name, std::string* error = nullptr) const {
    static_assert(std::is_function_v<Signature>, "give a function type, e.g. int(int)");
    void* address = symbol(name, error);
    if (address == nullptr) return std::nullopt;
    return reinterpret_cast<Signature*>(address);
  }

 private:
  explicit Library(void* handle, files::UniqueFd file = {}) : handle_(handle), file_(std::move(file)) {}
  void release();
  void* handle_ = nullptr;
  files::UniqueFd file_;  // the file loaded through its descriptor, if it was
};

}  // namespace platform::dynlib
