// The part-of-speech tagger: loading its model, and tagging English prose on one core.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/thesaurus_fixture.h"
#include "service/tagger.h"

namespace quorlex {
namespace bench {
namespace {

// The model and WordNet read from the installed packages, as every process does once;
// the counter is the heap the loaded tagger keeps.
void BM_TaggerLoad(benchmark::State& state) {
  double heapBytes = 0;
  for (auto _ : state) {
    std::int64_t before = heapBytesInUse();
    Tagger tagger(TaggerOptions::fromEnvironment());
    if (!tagger.ready()) {
      state.SkipWithError(tagger.error().c_str());
      break;
    }
    heapBytes = static_cast<double>(heapBytesInUse() - before);
    benchmark::DoNotOptimize(&tagger);
  }
  state.counters["heap_MB"] = heapBytes / (1 << 20);
}
BENCHMARK(BM_TaggerLoad)->Unit(benchmark::kMillisecond);

// The prose of the rewrite benchmark (WordNet's glosses).
std::string englishText() {
  std::ifstream in(Fixture::get().englishText().path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The prose's tokens tagged sentence by sentence through one stream: what a rewrite,
// which cuts its own tokens, adds for the tagger.
void BM_Tag(benchmark::State& state) {
  const Tagger& tagger = Tagger::shared();
  if (!tagger.ready()) {
    state.SkipWithError(tagger.error().c_str());
    return;
  }
  const std::string text = englishText();
  const std::vector<std::string_view> tokens = splitTokens(text);
  std::size_t words = 0;
  for (auto _ : state) {
    TagStream stream(tagger);
    std::size_t tagged = 0;
    for (std::string_view token : tokens) {
      if (stream.add(token)) tagged += stream.sentence().size();
    }
    if (stream.finish()) tagged += stream.sentence().size();
    words = tagged;
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["tokens"] = static_cast<double>(words);
}
BENCHMARK(BM_Tag)->Unit(benchmark::kMillisecond);

// WordNet's commonest part of speech of each word of the prose, as the rewrite's chooser
// asks it of each synonym it weighs: the words of the prose stand for the thesaurus's.
void BM_CommonestPart(benchmark::State& state) {
  const Tagger& tagger = Tagger::shared();
  if (!tagger.ready() || !tagger.hasWordNet()) {
    state.SkipWithError("no tagger with WordNet");
    return;
  }
  const std::string text = englishText();
  const std::vector<std::string_view> tokens = splitTokens(text);
  std::size_t nouns = 0;
  for (auto _ : state) {
    nouns = 0;
    for (std::string_view token : tokens) nouns += tagger.commonestPart(token) == WordClass::kNoun;
    benchmark::DoNotOptimize(nouns);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens.size()));
  state.counters["nouns"] = static_cast<double>(nouns);
}
BENCHMARK(BM_CommonestPart)->Unit(benchmark::kMillisecond);

// The same prose cut into tokens, as splitTokens gives them to a front end without its
// own tokens (Tagger::tag's callers).
void BM_SplitTokens(benchmark::State& state) {
  const std::string text = englishText();
  for (auto _ : state) {
    std::vector<std::string_view> tokens = splitTokens(text);
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitTokens)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
}  // namespace quorlex
