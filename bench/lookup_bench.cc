// Opening and Lookup, each beside a floor written by hand for the same work: the least
// the machine needs to read the index, or to find a word and read its entry. Figures are
// meant to be read as ratios to their floor, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/thesaurus_fixture.h"
#include "core/wordvane.h"

namespace quorlex {
namespace bench {
namespace {

// False, with the benchmark skipped, when the thesaurus is missing or does not load.
bool ready(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  if (!f.error().empty()) {
    state.SkipWithError(f.error().c_str());
    return false;
  }
  const std::string& word = f.sample().front();
  mentry* meanings = nullptr;
  int n = f.wordvane().Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  f.wordvane().CleanUpAfterLookup(&meanings, n);
  if (n <= 0) {
    state.SkipWithError("the thesaurus loads no entry for a word of its index");
    return false;
  }
  return true;
}

void BM_Open(benchmark::State& state) {
  if (!ready(state)) return;
  const Fixture& f = Fixture::get();
  for (auto _ : state) {
    Wordvane th(f.idxPath().c_str(), f.datPath().c_str());
    benchmark::DoNotOptimize(th.get_th_encoding());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.idxBytes()));
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The index file read whole into one block and cut into lines.
void BM_OpenFloor(benchmark::State& state) {
  if (!ready(state)) return;
  const Fixture& f = Fixture::get();
  for (auto _ : state) {
    int fd = open(f.idxPath().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      state.SkipWithError("cannot open the index");
      break;
    }
    std::size_t size = static_cast<std::size_t>(st.st_size);
    char* text = static_cast<char*>(std::malloc(size));
    std::size_t used = 0;
    for (ssize_t got = 1; used < size && got > 0; used += static_cast<std::size_t>(got)) {
      got = read(fd, text + used, size - used);
      if (got < 0) got = 0;
    }
    close(fd);
    std::size_t lines = 0;
    const char* end = text + used;
    for (const char* p = text; p < end; ++lines) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      p = lf == nullptr ? end : lf + 1;
    }
    benchmark::DoNotOptimize(lines);
    std::free(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.idxBytes()));
}
BENCHMARK(BM_OpenFloor)->Unit(benchmark::kMillisecond);

// Memory an open object holds: resident pages and C-heap bytes added by constructing it.
// A first open and close beforehand settles the allocator and the libraries, and the
// heap's free pages go back to the system before each measurement, so that pages a
// previous object left resident are not counted as free.
void BM_OpenMemory(benchmark::State& state) {
  if (!ready(state)) return;
  const Fixture& f = Fixture::get();
  { Wordvane warmUp(f.idxPath().c_str(), f.datPath().c_str()); }
  std::int64_t resident = 0;
  std::int64_t heap = 0;
  for (auto _ : state) {
    malloc_trim(0);
    std::int64_t residentBefore = residentBytes();
    std::int64_t heapBefore = heapBytesInUse();
    auto th = std::make_unique<Wordvane>(f.idxPath().c_str(), f.datPath().c_str());
    resident = std::max(resident, residentBytes() - residentBefore);
    heap = std::max(heap, heapBytesInUse() - heapBefore);
    benchmark::DoNotOptimize(th->get_th_encoding());
  }
  double index = static_cast<double>(f.idxBytes());
  state.counters["index_bytes"] = index;
  state.counters["rss_added"] = static_cast<double>(resident);
  state.counters["rss_ratio"] = static_cast<double>(resident) / index;
  state.counters["heap_added"] = static_cast<double>(heap);
  state.counters["heap_ratio"] = static_cast<double>(heap) / index;
  state.SetLabel(f.description());
}
BENCHMARK(BM_OpenMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// Each lookup returns and releases every meaning of a word drawn from the index.
void BM_Lookup(benchmark::State& state) {
  if (!ready(state)) return;
  const Wordvane& th = Fixture::get().wordvane();
  const std::vector<std::string>& words = Fixture::get().sample();
  // Threads start apart in the sample, so that they do not walk it in step.
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * (kSampleWords / 4);
  for (auto _ : state) {
    const std::string& word = words[i++ & (kSampleWords - 1)];
    mentry* meanings = nullptr;
    int n = th.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
    benchmark::DoNotOptimize(meanings);
    th.CleanUpAfterLookup(&meanings, n);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Lookup)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

// The floor's index: the words in one sorted vector, each with the extent of its entry
// in the data file, which ends where the next entry (the next higher offset) begins.
struct FloorIndex {
  FloorIndex() {
    const Fixture& f = Fixture::get();
    const std::vector<IndexEntry>& entries = f.entries();
    std::vector<std::uint64_t> starts;
    for (const IndexEntry& entry : entries) starts.push_back(entry.offset);
    std::sort(starts.begin(), starts.end());
    std::vector<const IndexEntry*> sorted;
    for (const IndexEntry& entry : entries) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const IndexEntry* a, const IndexEntry* b) {
      return std::strcmp(a->word.c_str(), b->word.c_str()) < 0;
    });
    for (const IndexEntry* entry : sorted) {
      auto next = std::upper_bound(starts.begin(), starts.end(), entry->offset);
      std::uint64_t end = next == starts.end() ? f.datBytes() : *next;
      words.push_back(entry->word.c_str());
      begin.push_back(entry->offset);
      extent.push_back(end > entry->offset ? end - entry->offset : 0);
      longest = std::max(longest, extent.back());
    }
    fd = open(f.datPath().c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~FloorIndex() {
    if (fd >= 0) close(fd);
  }
  // Not copyable: it owns the data file's descriptor.
  FloorIndex(const FloorIndex&) = delete;
  FloorIndex& operator=(const FloorIndex&) = delete;

  std::vector<const char*> words;
  std::vector<std::uint64_t> begin;
  std::vector<std::uint64_t> extent;
  std::uint64_t longest = 0;
  int fd = -1;
};

const FloorIndex& floorIndex() {
  static const FloorIndex index;
  return index;
}

// Finds the word, reads its entry in one pread and splits it into lines and fields;
// returns the number of fields.
int floorLookup(const FloorIndex& index, const char* word, char* buffer) {
  int lo = 0;
  int hi = static_cast<int>(index.words.size()) - 1;
  int found = -1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int order = std::strcmp(word, index.words[mid]);
    if (order == 0) {
      found = mid;
      break;
    }
    if (order > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (found < 0) return 0;
  ssize_t got = pread(index.fd, buffer, index.extent[found], static_cast<off_t>(index.begin[found]));
  if (got <= 0) return 0;
  int fields = 0;
  const char* end = buffer + got;
  for (const char* line = buffer; line < end;) {
    const char* lf = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    const char* lineEnd = lf == nullptr ? end : lf;
    for (const char* p = line;
         (p = static_cast<const char*>(std::memchr(p, '|', static_cast<std::size_t>(lineEnd - p)))) != nullptr;
         ++p) {
      ++fields;
    }
    ++fields;
    line = lineEnd + 1;
  }
  return fields;
}

void BM_LookupFloor(benchmark::State& state) {
  if (!ready(state)) return;
  const FloorIndex& index = floorIndex();
  if (index.fd < 0) {
    state.SkipWithError("cannot open the data file");
    return;
  }
  const std::vector<std::string>& words = Fixture::get().sample();
  std::vector<char> buffer(index.longest + 1);
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * (kSampleWords / 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(floorLookup(index, words[i++ & (kSampleWords - 1)].c_str(), buffer.data()));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupFloor)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

}  // namespace
}  // namespace bench
}  // namespace quorlex
