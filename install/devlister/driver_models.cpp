#include "install/devlister/driver_models.h"

#include "install/portwright/name_match.h"

namespace devlister {

std::optional<std::string> model_of_driver(std::string_view driver) {
  // CUPS's generic PostScript printer, from the sample driver of the package cups.
  if (portwright::names_match(driver, kGenericPostScriptDriver)) return "drv:///sample.drv/generic.ppd";
  return std::nullopt;
}

}  // namespace devlister
