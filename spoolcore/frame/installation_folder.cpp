/*
 * Reads the installation folder through the installation layer and makes the default spool folder
 * by appending "/Spool/" to it.
 */
#include "spoolcore/frame/installation_folder.h"

#include "spoolcore/private/installation_folder.h"

namespace spoolcore {

std::string installation_folder(std::size_t buffer_size) { return installation::read_folder(buffer_size); }

std::string spool_folder_below(std::string_view installation) {
  std::string folder(installation);
  folder += "/Spool/";
  return folder;
}

}  // namespace spoolcore
