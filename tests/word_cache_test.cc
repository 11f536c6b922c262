// The rewrite's word cache: what is added is found, and past its budget it starts again
// empty rather than grow.
#include "service/word_cache.h"

#include <functional>
#include <string>

#include "gtest/gtest.h"

namespace quorlex {
namespace {

struct Sized {
  std::size_t bytes;
  std::size_t id = 0;
  std::size_t memoryUse() const { return bytes; }
};

std::size_t hashOf(const std::string& word) { return std::hash<std::string_view>()(word); }

TEST(WordCache, FindsWhatWasAddedAcrossGrowth) {
  WordCache<Sized> cache;
  // More words than the first table has slots, so that it grows several times.
  constexpr std::size_t kWords = 20000;
  for (std::size_t i = 0; i < kWords; ++i) {
    std::string word = "w" + std::to_string(i);
    ASSERT_EQ(cache.find(word, hashOf(word)), nullptr) << word;
    cache.add(word, hashOf(word), Sized{1, i});
  }
  for (std::size_t i = 0; i < kWords; ++i) {
    std::string word = "w" + std::to_string(i);
    Sized* found = cache.find(word, hashOf(word));
    ASSERT_NE(found, nullptr) << word;
    EXPECT_EQ(found->id, i);
  }
  EXPECT_EQ(cache.find("w", hashOf("w")), nullptr);
}

TEST(WordCache, StartsAgainEmptyPastItsBudget) {
  // Room for a few entries of 1000 bytes, whatever the bookkeeping costs.
  WordCache<Sized> cache(4500);
  const std::string words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  std::size_t evicted = 0;  // where the first eviction came
  for (std::size_t i = 0; i < std::size(words); ++i) {
    cache.add(words[i], hashOf(words[i]), Sized{1000});
    if (evicted == 0 && cache.find(words[0], hashOf(words[0])) == nullptr) evicted = i;
  }
  ASSERT_GT(evicted, 1u) << "more than one entry fits";
  ASSERT_LT(evicted, 5u) << "the budget holds";
  for (std::size_t i = 0; i < std::size(words); ++i) {
    SCOPED_TRACE(words[i]);
    // Those added before the eviction are gone; the one that caused it is there.
    bool kept = cache.find(words[i], hashOf(words[i])) != nullptr;
    EXPECT_EQ(kept, i >= evicted && i < 2 * evicted) << "evicted at " << evicted;
  }
  // One larger than the whole budget is still held, alone.
  cache.add("huge", hashOf("huge"), Sized{10000});
  EXPECT_NE(cache.find("huge", hashOf("huge")), nullptr);
  EXPECT_EQ(cache.find("zeta", hashOf("zeta")), nullptr);
}

}  // namespace
}  // namespace quorlex
