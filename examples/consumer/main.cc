// Opens a thesaurus pair, prints the meanings of one word and one random synonym.
// Usage: consumer PREFIX [WORD]   (reads PREFIX.idx and PREFIX.dat)
#include <quorlex/core/wordvane.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: consumer PREFIX [WORD]\n");
    return 2;
  }
  std::string prefix = argv[1];
  const char* word = argc > 2 ? argv[2] : "happy";
  quorlex::Wordvane th((prefix + ".idx").c_str(), (prefix + ".dat").c_str());

  quorlex::mentry* meanings = nullptr;
  int n = th.Lookup(word, static_cast<int>(std::strlen(word)), &meanings);
  for (int i = 0; i < n; ++i) std::printf("%s\n", meanings[i].gloss);
  th.CleanUpAfterLookup(&meanings, n);

  std::wstring wide(word, word + std::strlen(word));  // ASCII words widen byte by byte
  std::printf("random synonym: %ls\n", th.MyLookup(wide).c_str());
  return n > 0 ? 0 : 1;
}
