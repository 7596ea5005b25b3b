#include "platform/text/locale_charset.h"

#include <cstring>

#include <langinfo.h>
#include <locale.h>

namespace platform::text {

bool locale_uses_utf8() {
  // A locale object of its own: the process's locale stays as the program set it.
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, locale);
  const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  ::freelocale(locale);
  return utf8;
}

}  // namespace platform::text
