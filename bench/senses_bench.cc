// The senses file beside a thesaurus (PREFIX.senses): what opening it costs in time and
// memory, beside the index it belongs to, and reading one entry's senses. Skipped for a
// thesaurus without one (the stand-in has none).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/thesaurus_fixture.h"
#include "service/sense_file.h"

namespace quorlex {
namespace bench {
namespace {

std::string sensesPath() {
  const std::string& idx = Fixture::get().idxPath();
  return idx.substr(0, idx.size() - 4) + ".senses";
}

// Opens the fixture's senses file; null, with the benchmark skipped, when it has none.
std::unique_ptr<SenseFile> openSenses(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  struct stat st {};
  if (!f.error().empty() || stat(sensesPath().c_str(), &st) != 0) {
    state.SkipWithError("no senses file beside the thesaurus");
    return nullptr;
  }
  const Wordvane& th = f.wordvane();
  return std::make_unique<SenseFile>(
      sensesPath(), static_cast<std::size_t>(th.entryCount()),
      [&th](std::size_t i) { return th.entryWord(static_cast<int>(i)); }, f.datBytes());
}

// Opening checks the header, hashes the index's words and reads the offsets through.
void BM_SensesOpen(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<SenseFile> senses = openSenses(state);
    if (senses == nullptr) return;
    benchmark::DoNotOptimize(senses.get());
  }
}
BENCHMARK(BM_SensesOpen)->Unit(benchmark::kMillisecond);

// Resident pages and heap bytes the open senses file holds, against the index's size.
void BM_SensesOpenMemory(benchmark::State& state) {
  { openSenses(state); }
  std::int64_t resident = 0;
  std::int64_t heap = 0;
  for (auto _ : state) {
    malloc_trim(0);
    std::int64_t residentBefore = residentBytes();
    std::int64_t heapBefore = heapBytesInUse();
    std::unique_ptr<SenseFile> senses = openSenses(state);
    if (senses == nullptr) return;
    resident = std::max(resident, residentBytes() - residentBefore);
    heap = std::max(heap, heapBytesInUse() - heapBefore);
  }
  double index = static_cast<double>(Fixture::get().idxBytes());
  state.counters["index_bytes"] = index;
  state.counters["rss_added"] = static_cast<double>(resident);
  state.counters["heap_added"] = static_cast<double>(heap);
  state.counters["heap_ratio"] = static_cast<double>(heap) / index;
}
BENCHMARK(BM_SensesOpenMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// One entry's senses read with positioned reads, for words drawn from the index.
void BM_SensesRead(benchmark::State& state) {
  std::unique_ptr<SenseFile> senses = openSenses(state);
  if (senses == nullptr) return;
  const Fixture& f = Fixture::get();
  const Wordvane& th = f.wordvane();
  std::vector<std::size_t> places;
  for (const std::string& word : f.sample()) {
    for (int low = 0, high = th.entryCount(); low < high;) {
      int middle = low + (high - low) / 2;
      int order = word.compare(th.entryWord(middle));
      if (order == 0) {
        places.push_back(static_cast<std::size_t>(middle));
        break;
      }
      (order < 0 ? high : low) = order < 0 ? middle : middle + 1;
    }
  }
  if (places.empty()) {
    state.SkipWithError("no sampled word is in the index");
    return;
  }
  SenseEntry entry;
  std::size_t i = 0;
  for (auto _ : state) {
    std::size_t place = places[i++ % places.size()];
    benchmark::DoNotOptimize(senses->read(place, th.entryWord(static_cast<int>(place)), &entry));
  }
}
BENCHMARK(BM_SensesRead);

}  // namespace
}  // namespace bench
}  // namespace quorlex
