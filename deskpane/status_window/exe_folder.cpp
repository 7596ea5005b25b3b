/*
 * Cuts a path at its last '/': "/opt/app/bin" gives "/opt/app", while "app" and "/app" give empty.
 */
#include "deskpane/status_window/exe_folder.h"

namespace deskpane {

std::string exe_folder(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace deskpane
