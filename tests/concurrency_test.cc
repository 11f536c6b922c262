// Lookups from many threads on one object give exactly what one thread gets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/wordvane.h"
#include "runtime/random.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using testing::Entry;
using testing::TempDir;

// Everything a lookup returned, flattened, so results compare as strings.
std::string render(const Wordvane& th, const std::string& word) {
  mentry* meanings = nullptr;
  int n = th.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  std::string out = std::to_string(n);
  for (int i = 0; i < n; ++i) {
    out += "\n" + std::string(meanings[i].gloss) + ":";
    for (int k = 0; k < meanings[i].nsyn; ++k) out += std::string("|") + meanings[i].synlist[k];
  }
  th.CleanUpAfterLookup(&meanings, n);
  return out;
}

TEST(Concurrency, ThreadsOnOneObjectSeeWhatOneThreadSees) {
  TempDir dir;
  std::mt19937 rng(7);
  std::vector<Entry> entries;
  std::vector<std::string> words;
  for (int i = 0; i < 2000; ++i) {
    std::string word = "w" + std::to_string(i);
    Entry entry{word, {}};
    // Entries of very different sizes, some longer than one read of the data file.
    int meanings = 1 + static_cast<int>(rng() % (i % 50 == 0 ? 60 : 4));
    for (int m = 0; m < meanings; ++m) {
      entry.meanings.push_back("(" + std::to_string(m) + ")|" + word + "-syn" + std::to_string(m) + "|" +
                               std::string(rng() % 200, 'x'));
    }
    entries.push_back(entry);
    words.push_back(word);
  }
  words.push_back("absent");
  testing::ThesaurusFiles files = testing::writeThesaurus(dir, "t", "UTF-8", entries);
  Wordvane th(files.idx.c_str(), files.dat.c_str());

  // The random synonym too, each call with the same fixed seed: then it must agree as well.
  auto synonym = [&th](const std::string& word) {
    ScopedSeedSource fixed(FixedSeed{99});
    return th.MyLookup(String(word.begin(), word.end()));
  };
  std::vector<std::string> expected;
  std::vector<String> expectedSynonyms;
  for (const std::string& word : words) {
    expected.push_back(render(th, word));
    expectedSynonyms.push_back(synonym(word));
  }

  constexpr int kThreads = 8;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 order(static_cast<unsigned>(t));
      for (int round = 0; round < 3000; ++round) {
        std::size_t i = order() % words.size();
        if (render(th, words[i]) != expected[i]) ++mismatches[t];
        if (round % 4 == 0 && synonym(words[i]) != expectedSynonyms[i]) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace quorlex
