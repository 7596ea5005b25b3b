/*
 * Names match when they are whole and equal in length, ignoring ASCII case, compared with
 * strncasecmp.
 */
#include "install/portwright/name_match.h"

#include <strings.h>

namespace portwright {

bool names_match(std::string_view wanted, std::string_view entry) {
  return !wanted.empty() && wanted.size() == entry.size() &&
         ::strncasecmp(wanted.data(), entry.data(), wanted.size()) == 0;
}

}  // namespace portwright
