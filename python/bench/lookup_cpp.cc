// The C++ side of bench.py's lookup figure: Thesaurus::lookup on the same words, the same
// number of times, with nothing around it.
//   quorlex_python_bench_lookup IDX DAT DATA_DIR WORDS_FILE ROUNDS
// prints the nanoseconds a lookup takes, averaged over ROUNDS passes over the words.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "service/thesaurus.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: quorlex_python_bench_lookup IDX DAT DATA_DIR WORDS_FILE ROUNDS\n", stderr);
    return 2;
  }
  quorlex::ThesaurusOptions options;
  options.idx = argv[1];
  options.dat = argv[2];
  options.dataDir = argv[3];
  std::vector<std::string> words;
  std::ifstream in(argv[4]);
  for (std::string word; std::getline(in, word);) words.push_back(word);
  const int rounds = std::atoi(argv[5]);
  if (words.empty() || rounds <= 0) {
    std::fputs("quorlex: no words, or no rounds\n", stderr);
    return 2;
  }
  try {
    quorlex::Thesaurus th(options);
    std::size_t found = 0;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
      for (const std::string& word : words) found += th.lookup(word).size();
    }
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f %zu\n", took.count() / (static_cast<double>(rounds) * words.size()), found);
  } catch (const quorlex::ThesaurusError& e) {
    std::fprintf(stderr, "quorlex: %s\n", e.what());
    return 3;
  }
  return 0;
}
