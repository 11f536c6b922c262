// A program using an installed quorlex: opens a thesaurus pair, prints every meaning of a
// word and one random synonym of it, then releases the thesaurus; then opens the pair
// again through the UTF-8 interface and says where the word is found ("ran": under "run").
// Usage: consumer PREFIX [WORD]   (reads PREFIX.idx and PREFIX.dat; WORD is "happy" if not given)
#include <quorlex/core/wordvane.h>
#include <quorlex/service/thesaurus.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: consumer PREFIX [WORD]\n");
    return 2;
  }
  // Words come in and go out in the locale's character set.
  std::setlocale(LC_ALL, "");
  std::string prefix = argv[1];
  const char* word = argc > 2 ? argv[2] : "happy";
  std::size_t length = std::mbstowcs(nullptr, word, 0);
  if (length == static_cast<std::size_t>(-1)) {
    std::fprintf(stderr, "consumer: '%s' is not text of this locale\n", word);
    return 2;
  }
  quorlex::String wide(length, L'\0');
  std::mbstowcs(wide.data(), word, length);

  quorlex::Wordvane th((prefix + ".idx").c_str(), (prefix + ".dat").c_str());
  quorlex::mentry* meanings = nullptr;
  int n = th.Lookup(word, static_cast<int>(std::strlen(word)), &meanings);
  for (int i = 0; i < n; ++i) std::printf("%s\n", meanings[i].gloss);
  th.CleanUpAfterLookup(&meanings, n);

  std::printf("random synonym: %ls\n", th.MyLookup(wide).c_str());
  th.__dtor();

  quorlex::Thesaurus utf8(quorlex::ThesaurusOptions::forPrefix(prefix));
  std::vector<quorlex::Entry> entries = utf8.lookup(word);
  for (const quorlex::Entry& entry : entries) {
    std::printf("found under %s (%s)\n", entry.found.c_str(), quorlex::howName(entry.how));
  }
  return n > 0 || !entries.empty() ? 0 : 1;
}
