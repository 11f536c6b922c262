#include "service/letters.h"

#include <locale.h>
#include <wctype.h>

namespace quorlex {

namespace {

locale_t unicodeLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return made != nullptr ? made : newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  return locale;
}

}  // namespace

bool isWideLetter(wchar_t c) { return iswalpha_l(static_cast<wint_t>(c), unicodeLocale()) != 0; }
bool isWideUpper(wchar_t c) { return iswupper_l(static_cast<wint_t>(c), unicodeLocale()) != 0; }
bool isWideSpace(wchar_t c) { return iswspace_l(static_cast<wint_t>(c), unicodeLocale()) != 0; }

}  // namespace quorlex
