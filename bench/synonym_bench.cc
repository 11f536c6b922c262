// The synonym service's entries: one random synonym per word, and whole texts rewritten
// by the command's filter.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "bench/thesaurus_fixture.h"
#include "core/wordvane.h"
#include "runtime/random.h"
#include "service/tagger.h"
#include "tools/cli_io.h"
#include "tools/cli_rewrite.h"
#include "tools/cli_thesaurus.h"

namespace quorlex {
namespace bench {
namespace {

// The same words as the Lookup benchmark, as runtime strings.
void BM_MyLookup(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  if (!f.error().empty()) {
    state.SkipWithError(f.error().c_str());
    return;
  }
  const Wordvane& th = f.wordvane();
  const std::vector<String>& words = f.wideSample();
  std::size_t i = 0;
  for (auto _ : state) {
    String synonym = th.MyLookup(words[i++ & (kSampleWords - 1)]);
    benchmark::DoNotOptimize(synonym.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_MyLookup);

// What `quorlex rewrite --seed 1 FILE >/dev/null` does, less parsing its arguments and
// loading the tagger (BM_TaggerLoad's figure, once a process): the thesaurus opened as
// the command opens it, in the character set of the environment's locale. Only LC_CTYPE
// is taken from the environment, so that the numbers this program prints keep their
// decimal point.
struct RewriteSetup {
  RewriteSetup() {
    std::setlocale(LC_CTYPE, "");
    const Fixture& f = Fixture::get();
    error = f.error();
    if (!error.empty()) return;
    Tagger::shared();
    if (thesaurus.open(tools::PairPaths{f.idxPath(), f.datPath()}, tools::FormsOptions{}, &error) !=
        tools::Status::kOk) {
      return;
    }
    sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) error = "cannot open /dev/null";
  }
  ~RewriteSetup() {
    if (sink >= 0) close(sink);
  }
  // Not copyable: it owns the descriptor of the output.
  RewriteSetup(const RewriteSetup&) = delete;
  RewriteSetup& operator=(const RewriteSetup&) = delete;

  tools::CommandThesaurus thesaurus;
  std::string error;
  int sink = -1;
};

void rewriteText(benchmark::State& state, const TextFile& (Fixture::*text)() const, bool pos = true) {
  static const RewriteSetup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const TextFile& file = (Fixture::get().*text)();
  if (file.path.empty()) {
    state.SkipWithError(Fixture::get().novelsError().c_str());
    return;
  }
  tools::RewriteCommand command;
  command.files = {file.path};
  command.options.pos = pos;
  for (auto _ : state) {
    tools::Output output(setup.sink);
    if (tools::rewrite(setup.thesaurus, Random(1), command, &output) != tools::Status::kOk) {
      state.SkipWithError("the rewrite failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
  state.SetLabel(std::string("LC_CTYPE ") + std::setlocale(LC_CTYPE, nullptr));
}

// With the tagger over every sentence (the default) and without (--pos off): the
// difference is what the tagger costs.
void BM_Rewrite(benchmark::State& state) { rewriteText(state, &Fixture::englishText); }
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond);
void BM_RewritePosOff(benchmark::State& state) { rewriteText(state, &Fixture::englishText, false); }
BENCHMARK(BM_RewritePosOff)->Unit(benchmark::kMillisecond);

// Novels and tales: prose of another kind, with dialogue, dialect and older words.
void BM_RewriteNovels(benchmark::State& state) { rewriteText(state, &Fixture::novelsText); }
BENCHMARK(BM_RewriteNovels)->Unit(benchmark::kMillisecond);
void BM_RewriteNovelsPosOff(benchmark::State& state) { rewriteText(state, &Fixture::novelsText, false); }
BENCHMARK(BM_RewriteNovelsPosOff)->Unit(benchmark::kMillisecond);

// Index words with Zipf frequencies: many more distinct words, and so lookups, than prose.
void BM_RewriteZipf(benchmark::State& state) { rewriteText(state, &Fixture::zipfText); }
BENCHMARK(BM_RewriteZipf)->Unit(benchmark::kMillisecond);

// Every word as likely as any other: what the filter costs when its cache of looked-up
// words rarely helps.
void BM_RewriteUniform(benchmark::State& state) { rewriteText(state, &Fixture::uniformText); }
BENCHMARK(BM_RewriteUniform)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
}  // namespace quorlex
