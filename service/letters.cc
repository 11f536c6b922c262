/*
 * Tells letters and capitals among wide characters, by plain ranges for ASCII and through one
 * shared locale beyond it.
 */
#include "service/letters.h"

#include <locale.h>
#include <wctype.h>

namespace quorlex {

namespace {

locale_t unicodeLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    // Where C.UTF-8 cannot be made, the C locale still gives the calls below a handle.
    return made != nullptr ? made : newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  return locale;
}

}  // namespace

bool isLetter(wchar_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return iswalpha_l(static_cast<wint_t>(c), unicodeLocale()) != 0;
}

bool isUpper(wchar_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return iswupper_l(static_cast<wint_t>(c), unicodeLocale()) != 0;
}

}  // namespace quorlex
