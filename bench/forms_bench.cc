// Lookups through the UTF-8 interface: an exact entry, and an inflected word found
// through its base form, on the same entries; the second costs at most 5 times the first.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/thesaurus_fixture.h"
#include "service/thesaurus.h"

namespace quorlex {
namespace bench {
namespace {

struct FormsSetup {
  FormsSetup() {
    const Fixture& f = Fixture::get();
    error = f.error();
    if (!error.empty()) return;
    ThesaurusOptions options;
    options.idx = f.idxPath();
    options.dat = f.datPath();
    thesaurus = std::make_unique<Thesaurus>(options);
    // Entries of plain letters whose plural is no entry: "dog" and "dogs".
    for (const std::string& word : f.sample()) {
      if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos ||
          word.size() < 3 || word.back() == 's' || word.back() == 'y') {
        continue;
      }
      std::string plural = word + "s";
      std::vector<Entry> entries = thesaurus->lookup(plural);
      if (thesaurus->contains(plural) || entries.empty() || entries[0].found != word) continue;
      exact.push_back(word);
      inflected.push_back(plural);
    }
    if (exact.empty()) error = "no plural found among the sample words";
  }

  std::unique_ptr<Thesaurus> thesaurus;
  std::vector<std::string> exact;
  std::vector<std::string> inflected;
  std::string error;
};

void lookupAll(benchmark::State& state, const std::vector<std::string> FormsSetup::*words) {
  static const FormsSetup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const std::vector<std::string>& list = setup.*words;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(setup.thesaurus->lookup(list[i]));
    if (++i == list.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ThesaurusLookupExact(benchmark::State& state) { lookupAll(state, &FormsSetup::exact); }
BENCHMARK(BM_ThesaurusLookupExact);

void BM_ThesaurusLookupForms(benchmark::State& state) { lookupAll(state, &FormsSetup::inflected); }
BENCHMARK(BM_ThesaurusLookupForms);

}  // namespace
}  // namespace bench
}  // namespace quorlex
