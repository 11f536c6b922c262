// The language server's framing and dispatch: fuzzed bytes read as a stream of frames,
// fed in fuzzed pieces, each frame answered by a session on the English fixture of
// tests/data. The session is first initialised and given a document with fuzzed text
// (unless the first byte says not to), so that requests reach the handlers. Every
// answer must be one JSON-RPC object; nothing may crash or hang.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "lsp/session.h"
#include "lsp/transport.h"
#include "service/thesaurus.h"

namespace {

const quorlex::Thesaurus& fixture() {
  static const quorlex::Thesaurus thesaurus(
      quorlex::ThesaurusOptions::forPrefix(QUORLEX_FUZZ_DATA "/en_small"));
  return thesaurus;
}

void checkAnswers(const std::vector<std::string>& answers) {
  for (const std::string& answer : answers) {
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    QUORLEX_FUZZ_CHECK(parsed.is_object());
    QUORLEX_FUZZ_CHECK(parsed.value("jsonrpc", "") == "2.0");
    QUORLEX_FUZZ_CHECK(parsed.contains("id") != parsed.contains("method"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > quorlex::fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  quorlex::lsp::Session session({{"en", &fixture()}});
  if (input.ConsumeBool()) {
    nlohmann::json initialize = {
        {"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"},
        {"params", {{"capabilities", {{"general", {{"positionEncodings",
                                                   {input.ConsumeBool() ? "utf-8" : "utf-16"}}}}}}}}};
    checkAnswers(session.handle(initialize.dump()));
    nlohmann::json open = {
        {"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", "file:///f.md"},
                                      {"languageId", input.ConsumeBool() ? "markdown" : "latex"},
                                      {"version", 1},
                                      {"text", input.ConsumeRandomLengthString(4096)}}}}}};
    checkAnswers(session.handle(open.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
  quorlex::lsp::FrameReader reader;
  std::vector<quorlex::lsp::Frame> frames;
  while (input.remaining_bytes() > 0 && !session.exited()) {
    std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 512);
    reader.feed(input.ConsumeBytesAsString(piece), &frames);
    checkAnswers(quorlex::lsp::answerFrames(&session, &frames));
  }
  if (!session.exited()) {
    reader.finish(&frames);
    checkAnswers(quorlex::lsp::answerFrames(&session, &frames));
  }
  return 0;
}
