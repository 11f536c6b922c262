// The rewrite's word cache: what is added is found, and past its budget it starts again
// empty rather than grow.
#include "service/word_cache.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"

namespace quorlex {
namespace {

struct Sized {
  std::size_t bytes;
  std::size_t id = 0;
  bool empty() const { return bytes == 0; }
  std::size_t memoryUse() const { return bytes; }
};

TEST(WordCache, FindsWhatWasAddedAcrossGrowth) {
  WordCache<Sized> cache;
  // More words than the first table has slots, so that it grows several times; every
  // third too long to be held in its slot.
  constexpr std::size_t kWords = 20000;
  auto wordOf = [](std::size_t i) { return (i % 3 == 0 ? "a word past sixteen bytes " : "w") + std::to_string(i); };
  for (std::size_t i = 0; i < kWords; ++i) {
    std::string word = wordOf(i);
    ASSERT_EQ(cache.find(word, 0), nullptr) << word;
    cache.add(word, 0, Sized{1, i});
  }
  for (std::size_t i = 0; i < kWords; ++i) {
    std::string word = wordOf(i);
    Sized* found = cache.find(word, 0);
    ASSERT_NE(found, nullptr) << word;
    EXPECT_EQ(found->id, i);
  }
  EXPECT_EQ(cache.find("w", 0), nullptr);
}

TEST(WordCache, TellsKindsApartAndHoldsEmptyValues) {
  WordCache<Sized> cache;
  // Words whose bytes are one another's starts, or equal with another kind.
  struct Case {
    const char* word;
    std::uint8_t kind;
    std::size_t bytes;  // 0: an empty value
  };
  static const Case kCases[] = {
      {"run", 0, 10}, {"run", 1, 0}, {"run", 2, 20}, {"runs", 0, 0}, {"ru", 1, 30}, {"", 0, 40},
      {"a very long word, longer than eight bytes", 0, 50}, {"a very long word, longer than eight", 0, 0},
      // The longest held in a slot, and those one byte longer, with the same start.
      {"sixteen bytes ok", 0, 60}, {"sixteen bytes ok", 1, 0}, {"sixteen bytes ok!", 0, 70},
      {"sixteen bytes ok?", 0, 0}, {"eight b!", 0, 80}, {"eight b", 0, 0},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    cache.add(kCases[i].word, kCases[i].kind, Sized{kCases[i].bytes, i});
  }
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(std::string(c.word) + " of kind " + std::to_string(c.kind));
    Sized* found = cache.find(c.word, c.kind);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->bytes, c.bytes);
    if (c.bytes != 0) {
      EXPECT_EQ(found->id, i);
    }
  }
  EXPECT_EQ(cache.find("run", 3), nullptr);
  EXPECT_EQ(cache.find("r", 1), nullptr);
}

TEST(WordCache, StartsAgainEmptyPastItsBudget) {
  // Room for a few entries of 1000 bytes, whatever the bookkeeping costs.
  WordCache<Sized> cache(4500);
  const std::string words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  std::size_t evicted = 0;  // where the first eviction came
  for (std::size_t i = 0; i < std::size(words); ++i) {
    cache.add(words[i], 0, Sized{1000});
    if (evicted == 0 && cache.find(words[0], 0) == nullptr) evicted = i;
  }
  ASSERT_GT(evicted, 1u) << "more than one entry fits";
  ASSERT_LT(evicted, 5u) << "the budget holds";
  for (std::size_t i = 0; i < std::size(words); ++i) {
    SCOPED_TRACE(words[i]);
    // Those added before the eviction are gone; the one that caused it is there.
    bool kept = cache.find(words[i], 0) != nullptr;
    EXPECT_EQ(kept, i >= evicted && i < 2 * evicted) << "evicted at " << evicted;
  }
  // One larger than the whole budget is still held, alone.
  cache.add("huge", 0, Sized{10000});
  EXPECT_NE(cache.find("huge", 0), nullptr);
  EXPECT_EQ(cache.find("zeta", 0), nullptr);
}

}  // namespace
}  // namespace quorlex
