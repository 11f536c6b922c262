// The language server on a 1 MB Markdown document (the English text's first megabyte):
// hover and code actions at words drawn with the fixed seed, each request timed alone
// for its median and 99th percentile; an incremental edit; and the memory that open
// documents add beyond the open thesaurus, against their text.
#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/thesaurus_fixture.h"
#include "lsp/document.h"
#include "lsp/positions.h"
#include "lsp/session.h"
#include "tools/cli_thesaurus.h"

namespace quorlex {
namespace bench {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kDocumentBytes = 1 << 20;
constexpr std::size_t kOpenDocuments = 8;

// The shared state of the benchmarks below. The constructor returns early on failure and leaves
// session null, so callers must check error before they use anything else.
struct LspSetup {
  LspSetup() {
    const Fixture& f = Fixture::get();
    error = f.error();
    if (!error.empty()) return;
    if (thesaurus.open(tools::PairPaths{f.idxPath(), f.datPath()}, tools::FormsOptions{}, &error) !=
        tools::Status::kOk) {
      return;
    }
    std::ifstream file(f.englishText().path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    // The cut falls at a byte count and may split a character, which the next step removes with
    // the unfinished last line. A shorter file is taken whole.
    text = read.str().substr(0, kDocumentBytes);
    // Whole characters only, and whole lines.
    text.erase(text.rfind('\n') + 1);
    session = std::make_unique<lsp::Session>(std::vector<lsp::NamedThesaurus>{{"en", &thesaurus.thesaurus()}});
    // The protocol wants initialize before any other request. The empty capabilities offer no
    // position encoding, so UTF-16, the protocol's default, applies to the positions drawn below.
    send({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
    send(openMessage("file:///bench.md"));
    // The words' positions: the start of every run of ASCII letters, drawn.
    lsp::Document document(text);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
      bool letter = std::isalpha(static_cast<unsigned char>(text[i])) != 0;
      // A start is a letter with no letter before it: "a dog" gives 0 and 2. The casts matter
      // because isalpha is undefined for the negative values a plain char may hold.
      if (letter && (i == 0 || !std::isalpha(static_cast<unsigned char>(text[i - 1])))) starts.push_back(i);
    }
    // The standard fixes this engine's output, so a given seed draws the same sequence with any
    // library. The same start may be drawn more than once.
    std::mt19937_64 random(kSeed);
    for (std::size_t k = 0; k < kSampleWords; ++k) {
      // One byte past the first letter puts the position inside the word, between "d" and "o" in
      // "dog", or at the end of a one-letter word.
      std::size_t at = starts[random() % starts.size()] + 1;
      positions.push_back(lsp::positionOf(document, at, lsp::Encoding::kUtf16));
    }
  }

  // Carries a full copy of text, so text must have its final form before the first call.
  Json openMessage(const std::string& uri) const {
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params", {{"textDocument", {{"uri", uri}, {"languageId", "markdown"}, {"version", 1}, {"text", text}}}}}};
  }

  // Goes through serialized JSON, the form in which the session takes its messages.
  std::vector<std::string> send(const Json& message) { return session->handle(message.dump()); }

  // Declared before session, which is given a pointer into it: members are destroyed in reverse
  // order, so the session goes first.
  tools::CommandThesaurus thesaurus;
  std::string error;
  std::string text;
  std::unique_ptr<lsp::Session> session;
  std::vector<lsp::Position> positions;
};

// Built on the first call and then shared, so the changes one benchmark makes to the open document
// are there for the next.
LspSetup& setup() {
  static LspSetup made;
  return made;
}

// Each request timed alone: the median and 99th percentile in microseconds.
void timedRequests(benchmark::State& state, const std::function<std::string(const lsp::Position&)>& request) {
  LspSetup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::vector<double> micros;
  std::size_t i = 0;
  for (auto _ : state) {
    // The message is built before the clock starts, so the two counters leave out the cost of
    // making it. The mask wraps the index like a modulo, which needs kSampleWords to be a power of
    // two.
    std::string message = request(s.positions[i++ & (kSampleWords - 1)]);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> answers = s.session->handle(message);
    auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(answers.data());
    micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
  }
  std::sort(micros.begin(), micros.end());
  // Ranks in the sorted times: with 200 requests the median is index 100 and the 99th percentile
  // index 198.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel(Fixture::get().description());
}

Json positionJson(const lsp::Position& p) { return {{"line", p.line}, {"character", p.character}}; }

void BM_LspHover(benchmark::State& state) {
  timedRequests(state, [](const lsp::Position& p) {
    // The id can stay 1, since handle returns the answers to one request before the next is sent.
    return Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/hover"},
                {"params", {{"textDocument", {{"uri", "file:///bench.md"}}}, {"position", positionJson(p)}}}}
        .dump();
  });
}
BENCHMARK(BM_LspHover);

void BM_LspCodeAction(benchmark::State& state) {
  timedRequests(state, [](const lsp::Position& p) {
    // Start and end are the same point: an empty range, as an editor sends for a cursor without a
    // selection.
    Json where = positionJson(p);
    return Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/codeAction"},
                {"params", {{"textDocument", {{"uri", "file:///bench.md"}}},
                            {"range", {{"start", where}, {"end", where}}},
                            {"context", {{"diagnostics", Json::array()}}}}}}
        .dump();
  });
}
BENCHMARK(BM_LspCodeAction);

// One character typed at a drawn place, and taken out again, in the 1 MB document.
void BM_LspIncrementalEdit(benchmark::State& state) {
  bool insert = true;
  timedRequests(state, [&insert](const lsp::Position& p) {
    Json start = positionJson(p);
    // An insertion replaces an empty range with "x"; a removal replaces a range one character
    // wide, such as 7 to 8, with nothing.
    Json end = positionJson({p.line, p.character + (insert ? 0 : 1)});
    Json change = {{"range", {{"start", start}, {"end", end}}}, {"text", insert ? "x" : ""}};
    // Flipped only after the range and the text are both built, since the two must agree.
    insert = !insert;
    return Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                {"params", {{"textDocument", {{"uri", "file:///bench.md"}, {"version", 2}}},
                            {"contentChanges", {change}}}}}
        .dump();
  });
}
BENCHMARK(BM_LspIncrementalEdit);

// What kOpenDocuments more documents of 1 MB add to the resident memory, against their
// text: at most 2 is the aim.
void BM_LspMemoryPerText(benchmark::State& state) {
  LspSetup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  double growth = 0;
  double held = 0;
  for (auto _ : state) {
    std::vector<Json> opens;
    // Each document has its own URI, m0 to m7, so they add to the one already open instead of
    // replacing it.
    for (std::size_t k = 0; k < kOpenDocuments; ++k) opens.push_back(s.openMessage("file:///m" + std::to_string(k)));
    std::vector<std::string> texts;
    for (const Json& open : opens) texts.push_back(open.dump());
    // The JSON trees are freed before the first reading. The serialized messages live through both
    // readings, so they cancel out of the difference.
    opens.clear();
    std::int64_t before = residentBytes();
    std::size_t heldBefore = s.session->documentMemory();
    for (const std::string& open : texts) s.session->handle(open);
    // The divisor is the plain text, not the longer escaped messages: 1 would mean that only the
    // text itself was added.
    double bytes = static_cast<double>(kOpenDocuments * s.text.size());
    growth = static_cast<double>(residentBytes() - before) / bytes;
    held = static_cast<double>(s.session->documentMemory() - heldBefore) / bytes;
    // Closed only after both readings, as closing earlier would take the documents out of the
    // figures.
    for (std::size_t k = 0; k < kOpenDocuments; ++k) {
      s.send({{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"},
              {"params", {{"textDocument", {{"uri", "file:///m" + std::to_string(k)}}}}}});
    }
  }
  state.counters["rss_growth_per_text"] = growth;
  state.counters["held_per_text"] = held;
}
// One round only: a second could reuse pages the first left resident and so show less growth.
BENCHMARK(BM_LspMemoryPerText)->Iterations(1);

}  // namespace
}  // namespace bench
}  // namespace quorlex
