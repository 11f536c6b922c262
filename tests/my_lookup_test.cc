/*
 * Checks MyLookup against small thesauruses that the fixture writes to a temporary directory, one
 * with UTF-8 words and one with Latin-1 words. The tests mostly go through pick, which installs a
 * fixed seed for one lookup, so that a choice can be repeated. The thread's current culture
 * lower-cases the word, turns it into the bytes searched and reads the synonym's bytes back, so it
 * must be in place before the call. Where chance decides, a test gathers results over many seeds
 * and checks which synonyms come and how often.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/wordvane.h"
#include "runtime/culture.h"
#include "tests/testing/culture.h"
#include "runtime/random.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using testing::Entry;
using testing::TempDir;
using testing::ThesaurusFiles;
using testing::writeThesaurus;

using testing::mustLoad;

// MyLookup with its generator seeded by `seed`.
String pick(const Wordvane& thesaurus, const String& word, std::uint64_t seed) {
  // The seed source holds for the calling thread until this function returns, so the same word,
  // seed and culture draw the same synonym again, and several threads can pick at once.
  ScopedSeedSource fixed(FixedSeed{seed});
  return thesaurus.MyLookup(word);
}

// "(m)|<prefix>0|<prefix>1|..." with `count` synonyms.
std::string meaningLine(const std::string& prefix, int count) {
  // For example, prefix "m3s" and count 2 give "(m)|m3s0|m3s1"; a count of 0 leaves the bare
  // "(m)".
  std::string line = "(m)";
  for (int k = 0; k < count; ++k) line += "|" + prefix + std::to_string(k);
  return line;
}

class MyLookupTest : public ::testing::Test {
 protected:
  // Entry "ten" has ten meanings of one synonym each, m0s0 to m9s0, so its result names the
  // meaning drawn. Entry "grid" has ten meanings of ten synonyms, m0s0 to m9s9, which makes 100
  // different results.
  MyLookupTest() {
    std::vector<std::string> ten;
    std::vector<std::string> grid;
    for (int i = 0; i < 10; ++i) {
      ten.push_back(meaningLine("m" + std::to_string(i) + "s", 1));
      grid.push_back(meaningLine("m" + std::to_string(i) + "s", 10));
    }
    utf8_ = writeThesaurus(dir_, "utf8", "UTF-8",
                           {{"happy", {"(adj)|Glad|Content"}},
                            {"lone", {"(noun)|Only"}},
                            {"split", {"(a)|one", meaningLine("nine", 9)}},
                            {"ten", ten},
                            {"grid", grid},
                            {std::string(100, 'a'), {"(noun)|Long"}},
                            // 99 letters and the first byte of "é" (C3 A9)
                            {std::string(99, 'b') + "\xC3", {"(noun)|Cut"}},
                            {"caf\xC3\xA9", {"(noun)|Bistr\xC3\xB3"}},
                            {"\xC4\xB1rmak", {"(noun)|Nehir"}},  // ırmak
                            {"istanbul", {"(noun)|Kent"}}});
    // The encoding line is wrong on purpose: conversions follow the culture alone.
    latin1_ = writeThesaurus(dir_, "latin1", "UTF-8",
                             {{"caf\xE9", {"(noun)|Bistr\xF3"}},
                              {"bar", {"(noun)|Caf\xE9"}},
                              {"caf?", {"(noun)|Question"}}});
  }

  TempDir dir_;
  ThesaurusFiles utf8_;
  ThesaurusFiles latin1_;
  // Set before the constructor's body runs and kept for the whole test. A test that needs another
  // culture nests its own ScopedCulture over this one.
  ScopedCulture culture_{mustLoad("C.UTF-8")};
};

TEST_F(MyLookupTest, GivesASynonymOfTheLowerCaseWordOrTheWord) {
  struct Case {
    const char* name;
    String word;
    std::set<String> results;  // each must come, and nothing else
  };
  // The cut works on bytes after lower-casing: 99 B's, É and X make 99 + 2 + 1 = 102 bytes of
  // UTF-8, and the first 100 end with C3, without its A9. That matches the key the fixture stored
  // with a lone C3 at its end.
  const Case cases[] = {
      {"capitals find the lower-case entry", L"HAPPY", {L"Glad", L"Content"}},
      {"mixed case", L"hApPy", {L"Glad", L"Content"}},
      {"one meaning with one synonym", L"Lone", {L"Only"}},
      {"absent, capitals intact", L"NoWhere", {L"NoWhere"}},
      {"an absent prefix", L"Happ", {L"Happ"}},
      {"the empty string", L"", {L""}},
      {"150 bytes are searched as their first 100", String(150, L'A'), {L"Long"}},
      {"exactly 100 bytes", String(100, L'a'), {L"Long"}},
      {"a cut inside a two-byte character", String(99, L'B') + L"ÉX", {L"Cut"}},
      {"non-ascii letters", L"CAFÉ", {L"Bistró"}},
  };
  Wordvane thesaurus(utf8_.idx.c_str(), utf8_.dat.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<String> seen;
    // A word with two synonyms shows both within 64 seeds unless the draw is badly skewed.
    // Comparing whole sets also catches a result that should not come at all.
    for (std::uint64_t seed = 0; seed < 64; ++seed) seen.insert(pick(thesaurus, c.word, seed));
    EXPECT_EQ(seen, c.results);
  }
}

TEST_F(MyLookupTest, LooksUpThroughTheCurrentCulture) {
  struct Case {
    const char* name;
    const char* locale;
    const ThesaurusFiles* files;
    String word;
    String result;
  };
  // The files differ only in the bytes they hold. CAF€ becomes "caf?" in Latin-1 and so finds the
  // entry spelled with a real question mark; CAFÉ in Latin-1 is searched as "caf\xE9", which the
  // UTF-8 index, holding C3 A9, does not have.
  const Case cases[] = {
      {"utf-8 culture, utf-8 thesaurus", "C.UTF-8", &utf8_, L"CAFÉ", L"Bistró"},
      {"latin-1 culture, latin-1 thesaurus", "en_US.ISO-8859-1", &latin1_, L"CAFÉ", L"Bistró"},
      {"a latin-1 synonym read as latin-1", "en_US.ISO-8859-1", &latin1_, L"Bar", L"Café"},
      {"a latin-1 synonym read as utf-8", "C.UTF-8", &latin1_, L"Bar", L"Caf\uFFFD"},
      {"a character latin-1 lacks is searched as '?'", "en_US.ISO-8859-1", &latin1_, L"CAF€",
       L"Question"},
      {"utf-8 culture misses the latin-1 word", "C.UTF-8", &latin1_, L"CAFÉ", L"CAFÉ"},
      {"latin-1 culture misses the utf-8 word", "en_US.ISO-8859-1", &utf8_, L"CAFÉ", L"CAFÉ"},
      {"Turkish I is dotless", "tr_TR.UTF-8", &utf8_, L"IRMAK", L"Nehir"},
      {"Turkish dotted I is i", "tr_TR.UTF-8", &utf8_, L"\u0130STANBUL", L"Kent"},
      {"Turkish I misses the dotted word", "tr_TR.UTF-8", &utf8_, L"ISTANBUL", L"ISTANBUL"},
      {"elsewhere I is i", "C.UTF-8", &utf8_, L"ISTANBUL", L"Kent"},
      {"elsewhere I misses the dotless word", "C.UTF-8", &utf8_, L"IRMAK", L"IRMAK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Covers the fixture's culture for this round only, and must come before the lookup, which
    // reads the thread's culture.
    ScopedCulture culture(mustLoad(c.locale));
    Wordvane thesaurus(c.files->idx.c_str(), c.files->dat.c_str());
    // Each entry found here has a single synonym, so the seed has no influence on the result.
    EXPECT_EQ(pick(thesaurus, c.word, 1), c.result);
  }
}

TEST_F(MyLookupTest, DrawsTheMeaningBeforeTheSynonym) {
  // Meanings of 1 and 9 synonyms: the lone one comes half the time, not a tenth.
  Wordvane thesaurus(utf8_.idx.c_str(), utf8_.dat.c_str());
  int lone = 0;
  for (std::uint64_t seed = 0; seed < 2000; ++seed) {
    String result = pick(thesaurus, L"split", seed);
    if (result == L"one") ++lone;
  }
  // Drawing the meaning first gives about 1000 of 2000, with a standard deviation of about 22. A
  // flat draw over all ten synonyms would give about 200, far below the lower bound.
  EXPECT_GT(lone, 700);
  EXPECT_LT(lone, 1300);
}

TEST_F(MyLookupTest, SameSeedSameChoice) {
  Wordvane thesaurus(utf8_.idx.c_str(), utf8_.dat.c_str());
  std::set<String> results;
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    String first = pick(thesaurus, L"grid", seed);
    // The second pick starts a new generator from the same seed, so the first pick must leave
    // nothing behind that changes it.
    EXPECT_EQ(pick(thesaurus, L"grid", seed), first);
    results.insert(first);
  }
  // 20 picks out of 100 synonyms: a seed that played no part would give one result.
  EXPECT_GE(results.size(), 10u);
}

TEST_F(MyLookupTest, SeedsOneMillisecondApartChooseFreshMeanings) {
  Wordvane thesaurus(utf8_.idx.c_str(), utf8_.dat.c_str());
  // From zero, and from a clock value of our time.
  for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1'700'000'000'000}}) {
    SCOPED_TRACE(start);
    std::map<String, int> counts;
    int repeats = 0;
    // Starts empty, which is no synonym of "ten", so the first draw cannot count as a repeat.
    String previous;
    for (std::uint64_t seed = start; seed < start + 100; ++seed) {
      String meaning = pick(thesaurus, L"ten", seed);
      ++counts[meaning];
      if (meaning == previous) ++repeats;
      previous = meaning;
    }
    // Unrelated draws repeat their neighbour about 10 times in 100 and miss no meaning.
    EXPECT_EQ(counts.size(), 10u);
    // The bound is three times the 10 expected. A generator that carried the closeness of
    // neighbouring seeds into its first draw would give long runs of one meaning and exceed it.
    EXPECT_LT(repeats, 30);
  }
}

// Counts the seeds it hands out.
class CountingSeed : public SeedSource {
 public:
  explicit CountingSeed(int* calls) : calls_(calls) {}
  // Counts before returning, so the first seed is 1 and the counter equals the number of seeds
  // handed out.
  std::uint64_t seed() override { return static_cast<std::uint64_t>(++*calls_); }

 private:
  // Not owned: the counter must outlive the seed source, and the caller reads it between lookups.
  int* calls_;
};

// Calls MyLookup directly, because pick would install its own seed source over the counting one
// and the counter would stay at 0.
TEST_F(MyLookupTest, MakesOneGeneratorPerCallThatFindsTheWord) {
  Wordvane thesaurus(utf8_.idx.c_str(), utf8_.dat.c_str());
  int calls = 0;
  ScopedSeedSource counting(CountingSeed{&calls});
  thesaurus.MyLookup(L"grid");
  thesaurus.MyLookup(L"Happy");
  EXPECT_EQ(calls, 2);
  // An absent word comes back without a draw, so no seed is taken and the count stays at 2.
  thesaurus.MyLookup(L"nowhere");
  EXPECT_EQ(calls, 2);
}

// The fixture's thesaurus has no empty entry and gives "" back; with one present, its synonym must
// come, so the empty word gets no shortcut.
TEST_F(MyLookupTest, TheEmptyWordIsLookedUp) {
  ThesaurusFiles files = writeThesaurus(dir_, "blank", "UTF-8", {{"", {"(noun)|Blank"}}});
  Wordvane thesaurus(files.idx.c_str(), files.dat.c_str());
  EXPECT_EQ(pick(thesaurus, L"", 1), L"Blank");
}

TEST_F(MyLookupTest, AnUnreadMeaningLineGivesTheWordBack) {
  // The header promises two meaning lines and the file holds one: the second record has
  // no synonyms.
  std::string data = "UTF-8\ngap|2\n(noun)|Hole\n";
  // Offset 6 is where "gap|2" starts in the data, right after the six bytes of "UTF-8\n".
  std::string index = "UTF-8\n1\ngap|6\n";
  Wordvane thesaurus(dir_.write("gap.idx", index).c_str(), dir_.write("gap.dat", data).c_str());
  std::set<String> seen;
  for (std::uint64_t seed = 0; seed < 64; ++seed) seen.insert(pick(thesaurus, L"GAP", seed));
  // Drawing the second meaning gives the word as the caller wrote it, "GAP", and not the
  // lower-case form that was searched.
  EXPECT_EQ(seen, (std::set<String>{L"Hole", L"GAP"}));
}

TEST_F(MyLookupTest, AFailedLoadGivesEveryWordBack) {
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
  };
  // The second case has a good index that lists "happy", so finding the word there is not enough
  // without the data.
  const Case cases[] = {
      {"no files", dir_.file("none.idx"), dir_.file("none.dat")},
      {"no data file", utf8_.idx, dir_.file("none.dat")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wordvane thesaurus(c.idx.c_str(), c.dat.c_str());
    for (const String& word : {String(L"HAPPY"), String(L"happy"), String()}) {
      EXPECT_EQ(pick(thesaurus, word, 1), word);
    }
  }
}

TEST_F(MyLookupTest, ServesManyThreadsAtOnce) {
  Wordvane thesaurus(utf8_.idx.c_str(), utf8_.dat.c_str());
  constexpr int kThreads = 8;
  constexpr int kCalls = 200;
  std::vector<String> expected;
  for (int t = 0; t < kThreads; ++t) expected.push_back(pick(thesaurus, L"TEN", static_cast<std::uint64_t>(t)));

  // Each thread has its own culture and seed: half of them Turkish.
  std::vector<std::vector<String>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // shared by reference, and each thread appends only to its own results[t], so no lock is
    // needed.
    threads.emplace_back([&, t] {
      ScopedCulture culture(mustLoad(t % 2 == 0 ? "tr_TR.UTF-8" : "C.UTF-8"));
      for (int i = 0; i < kCalls; ++i) {
        results[t].push_back(pick(thesaurus, L"IRMAK", static_cast<std::uint64_t>(t)));
        results[t].push_back(pick(thesaurus, L"TEN", static_cast<std::uint64_t>(t)));
      }
    });
  }
  // All threads must have ended before the results are read below.
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    String irmak = t % 2 == 0 ? L"Nehir" : L"IRMAK";
    // Checked before indexing: 200 rounds of two lookups give 400 results, IRMAK at even positions
    // and TEN at odd ones.
    ASSERT_EQ(results[t].size(), 2u * kCalls);
    for (int i = 0; i < kCalls; ++i) {
      ASSERT_EQ(results[t][2 * i], irmak);
      ASSERT_EQ(results[t][2 * i + 1], expected[t]);
    }
  }
}

}  // namespace
}  // namespace quorlex
