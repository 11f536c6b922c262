// The part-of-speech tagger: loading its model, and tagging English prose on one core.
#include <benchmark/benchmark.h>
#include <malloc.h>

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
    std::size_t before = mallinfo2().uordblks;
    Tagger tagger(TaggerOptions::fromEnvironment());
    if (!tagger.ready()) {
      state.SkipWithError(tagger.error().c_str());
      break;
    }
    heapBytes = static_cast<double>(mallinfo2().uordblks - before);
    benchmark::DoNotOptimize(&tagger);
  }
  state.counters["heap_MB"] = heapBytes / (1 << 20);
}
BENCHMARK(BM_TaggerLoad)->Unit(benchmark::kMillisecond);

// The prose of the rewrite benchmark (WordNet's glosses), cut into tokens and tagged
// sentence by sentence through one stream: what a rewrite adds for the tagger.
void BM_Tag(benchmark::State& state) {
  const Tagger& tagger = Tagger::shared();
  if (!tagger.ready()) {
    state.SkipWithError(tagger.error().c_str());
    return;
  }
  const Fixture& f = Fixture::get();
  std::ifstream in(f.englishText().path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t words = 0;
  for (auto _ : state) {
    TagStream stream(tagger);
    std::size_t tagged = 0;
    for (std::string_view token : splitTokens(text)) {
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

}  // namespace
}  // namespace bench
}  // namespace quorlex
