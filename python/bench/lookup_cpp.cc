// The C++ side of bench.py's lookup figures: Thesaurus::lookup on the same words, with
// nothing around it, from THREADS threads on one Thesaurus.
//   quorlex_python_bench_lookup IDX DAT DATA_DIR WORDS_FILE ROUNDS THREADS
// prints the lookups a second, each thread making ROUNDS passes over the words.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "service/thesaurus.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fputs("usage: quorlex_python_bench_lookup IDX DAT DATA_DIR WORDS_FILE ROUNDS THREADS\n",
               stderr);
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
  const int threads = std::atoi(argv[6]);
  if (words.empty() || rounds <= 0 || threads <= 0) {
    std::fputs("quorlex: no words, rounds or threads\n", stderr);
    return 2;
  }
  try {
    const quorlex::Thesaurus th(options);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&] {
        for (int round = 0; round < rounds; ++round) {
          for (const std::string& word : words) th.lookup(word);
        }
      });
    }
    for (std::thread& thread : running) thread.join();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.0f\n", static_cast<double>(threads) * rounds * words.size() / took.count());
  } catch (const quorlex::ThesaurusError& e) {
    std::fprintf(stderr, "quorlex: %s\n", e.what());
    return 3;
  }
  return 0;
}
