#include <cstring>
#include <string>

#include "core/wordvane.h"
#include "runtime/culture.h"
#include "runtime/random.h"

namespace quorlex {

namespace {

// The search word: at most this many bytes of the 8-bit form, then a NUL.
constexpr std::size_t kMaxWordBytes = 100;
}  // namespace

String Wordvane::MyLookup(const String& g) const {
  const Culture& culture = currentCulture();
  std::string ansi = culture.toAnsi(culture.toLower(g));

  // The cut may fall inside a multibyte character; the bytes are searched as they are.
  char word[kMaxWordBytes + 1] = {};
  std::memcpy(word, ansi.data(), ansi.size() < kMaxWordBytes ? ansi.size() : kMaxWordBytes);

  mentry* found = nullptr;
  int n = Lookup(word, static_cast<int>(std::strlen(word)), &found);
  if (n == 0) return g;
  MeaningList meanings(*this, found, n);

  // The meaning first, so each is equally likely whatever its number of synonyms.
  Random random;
  const mentry& meaning = meanings[random.Next(n)];
  // A meaning line the data file ended before has no synonyms to choose from.
  if (meaning.nsyn == 0) return g;
  return culture.fromAnsi(meaning.synlist[random.Next(meaning.nsyn)]);
}

}  // namespace quorlex
