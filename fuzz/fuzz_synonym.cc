// The random synonym: index and data text, a culture, a seed and words from the input.
// Every answer is the word itself or a synonym of its lookup, and a seed gives one
// answer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/wordvane.h"
#include "fuzz/fuzz_support.h"
#include "runtime/culture.h"
#include "runtime/random.h"

namespace {

using quorlex::Culture;
using quorlex::String;

// ASCII, UTF-8, a single-byte charset, Turkish case rules, and a multibyte charset other
// than UTF-8.
constexpr const char* kCultures[] = {"C", "C.UTF-8", "en_US.ISO-8859-1", "tr_TR.UTF-8", "ja_JP.EUC-JP"};

Culture load(const char* name) {
  std::optional<Culture> culture = Culture::named(name);
  if (!culture) std::fprintf(stderr, "locale %s is not installed (Debian: locales-all)\n", name);
  QUORLEX_FUZZ_CHECK(culture.has_value());
  return std::move(*culture);
}

// The input's bytes read as UTF-8, NULs kept as characters.
String decodeWord(const std::string& bytes) {
  static const Culture utf8 = load("C.UTF-8");
  String word;
  for (std::size_t start = 0;;) {
    std::size_t nul = bytes.find('\0', start);
    word += utf8.fromAnsi(bytes.substr(start, nul - start).c_str());
    if (nul == std::string::npos) return word;
    word += L'\0';
    start = nul + 1;
  }
}

// What MyLookup may answer for `g`: g itself, or a synonym of the entry its 8-bit
// lower-case form (cut to 100 bytes) finds, read back in the culture's charset.
bool possibleAnswer(const quorlex::Wordvane& th, const Culture& culture, const String& g,
                    const String& answer) {
  if (answer == g) return true;
  std::string word = culture.toAnsi(culture.toLower(g)).substr(0, 100);
  word.resize(std::strlen(word.c_str()));
  quorlex::mentry* meanings = nullptr;
  int n = th.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  bool found = false;
  for (int i = 0; i < n && !found; ++i) {
    for (int k = 0; k < meanings[i].nsyn && !found; ++k) found = culture.fromAnsi(meanings[i].synlist[k]) == answer;
  }
  th.CleanUpAfterLookup(&meanings, n);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = quorlex::fuzz;
  if (size > fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  std::string index = input.ConsumeRandomLengthString(fuzz::kMaxInput);
  std::string dataText = input.ConsumeRandomLengthString(fuzz::kMaxInput);
  const char* cultureName = input.PickValueInArray(kCultures);
  std::uint64_t seed = input.ConsumeIntegral<std::uint64_t>();
  std::vector<String> words;
  for (const std::string& word : fuzz::indexWords(index, 16)) words.push_back(decodeWord(word));
  while (input.remaining_bytes() > 0 && words.size() < 24) {
    words.push_back(decodeWord(input.ConsumeRandomLengthString(fuzz::kMaxWord)));
  }

  std::string idx = fuzz::writeScratchFile("synonym.idx", index);
  std::string dat = fuzz::writeScratchFile("synonym.dat", dataText);
  quorlex::Wordvane th(idx.c_str(), dat.c_str());
  quorlex::ScopedCulture culture(load(cultureName));
  quorlex::ScopedSeedSource fixed(quorlex::FixedSeed{seed});
  for (const String& g : words) {
    String first = th.MyLookup(g);
    QUORLEX_FUZZ_CHECK(th.MyLookup(g) == first);
    QUORLEX_FUZZ_CHECK(possibleAnswer(th, quorlex::currentCulture(), g, first));
  }
  return 0;
}
