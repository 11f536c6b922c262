// Cultures: the C library's locale objects, for what the synonym service needs of them
// (lower-casing and the 8-bit character set), and the current culture of each thread.
//
//   std::optional<quorlex::Culture> turkish = quorlex::Culture::named("tr_TR.UTF-8");
//   if (turkish) {
//     quorlex::ScopedCulture use(std::move(*turkish));        // this thread, this scope
//     quorlex::String lower = quorlex::currentCulture().toLower(L"IRMAK");  // L"ırmak"
//     std::string bytes = quorlex::currentCulture().toAnsi(lower);         // UTF-8
//   }
//
// Nothing here touches the process's global locale (setlocale) or a thread's own
// (uselocale): every call names its locale object.
#ifndef QUORLEX_RUNTIME_CULTURE_H_
#define QUORLEX_RUNTIME_CULTURE_H_

#include <locale.h>

#include <optional>
#include <string>

#include "runtime/string.h"

namespace quorlex {

// ## Cultures

// The character-type rules of one locale (its LC_CTYPE category). All members are const
// and may be called from any number of threads at once.
class Culture {
 public:
  // The locale the environment names: LC_ALL, else LC_CTYPE, else LANG, as the C library
  // resolves them. When that locale is not installed the result is the "C" locale, just
  // as setlocale(LC_ALL, "") would leave the process in it.
  static Culture fromEnvironment();

  // The locale called `name` ("tr_TR.UTF-8", "en_US.ISO-8859-1", "C", ...); nullopt when
  // the C library cannot load it.
  static std::optional<Culture> named(const char* name);

  // Movable, not copyable: it owns one locale object and frees it once. Make a second
  // culture from the same name to have two. A moved-from culture may only be destroyed
  // or assigned to.
  Culture(Culture&& other) noexcept;
  Culture& operator=(Culture&& other) noexcept;
  Culture(const Culture&) = delete;
  Culture& operator=(const Culture&) = delete;
  ~Culture();

  // `text` with each character lower-cased by this locale's rules (towlower_l): under
  // tr_TR.UTF-8 'I' becomes U+0131 and U+0130 becomes 'i'; elsewhere 'I' becomes 'i'.
  String toLower(const String& text) const;
  // `text` with each character upper-cased by this locale's rules (towupper_l).
  String toUpper(const String& text) const;

  // The name of this locale's 8-bit character set ("UTF-8", "ISO-8859-1", and
  // "ANSI_X3.4-1968" for "C"). Valid while the culture lives.
  const char* charset() const;

  // `text` in charset(); each character the charset cannot hold becomes '?'. NULs in
  // `text` are converted like any other character.
  std::string toAnsi(const String& text) const;

  // The NUL-terminated `bytes` read in charset(); each byte that does not begin a
  // decodable character becomes U+FFFD.
  String fromAnsi(const char* bytes) const;

 private:
  explicit Culture(locale_t locale) : locale_(locale) {}

  locale_t locale_;  // never null except after a move
};

// ## The current culture

// The calling thread's culture: the innermost ScopedCulture alive on this thread, else
// the environment's (resolved once per process, on first use). Valid until that
// ScopedCulture ends; the environment's lives as long as the process.
const Culture& currentCulture();

// Makes `culture` the calling thread's current culture for the life of this object; the
// previous one comes back when it ends. Other threads are not affected.
// REQUIRES: destroyed on the thread that made it, inner scopes before outer ones.
class ScopedCulture {
 public:
  explicit ScopedCulture(Culture culture);
  ~ScopedCulture();

  // Neither copyable nor movable: the thread refers to this object by its address.
  ScopedCulture(const ScopedCulture&) = delete;
  ScopedCulture& operator=(const ScopedCulture&) = delete;

 private:
  Culture culture_;
  const Culture* previous_;
};

}  // namespace quorlex

#endif  // QUORLEX_RUNTIME_CULTURE_H_
