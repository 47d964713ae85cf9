#include "screen/locale_setup.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <initializer_list>

namespace vur {

namespace {

bool codeset_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

bool set_up_utf8_locale() {
  std::setlocale(LC_ALL, "");
  // The text form of a real is produced and read with the C library: a decimal comma of the
  // user's locale would change the rule files.
  std::setlocale(LC_NUMERIC, "C");
  if (codeset_is_utf8()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && codeset_is_utf8()) return true;
  }
  return false;
}

}  // namespace vur
