/*
 * Opens the file with open_roots_alone and loads exactly that descriptor through
 * Library::load_from_descriptor; a refused open gives "refused: " and the reason.
 */
#include "platform/dynlib/roots_library.h"

#include "platform/files/roots_alone.h"

namespace platform::dynlib {

std::optional<Library> load_roots_library(const std::filesystem::path& file, std::string& error) {
  std::string problem;
  files::UniqueFd opened = files::open_roots_alone(file, problem);
  if (!opened) {
    error = "refused: " + problem;
    return std::nullopt;
  }
  return Library::load_from_descriptor(std::move(opened), error);
}

}  // namespace platform::dynlib
