// A DICT conversation on the fixtures: fuzzed bytes, fed in fuzzed pieces, go through the
// command reader to a session. Every answer must be well-framed: status lines of three
// digits, every line ending in CR LF. A line the reader took apart must come back the
// same when its words are quoted again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/server_fixture.h"
#include "server/dict_parser.h"
#include "server/dict_session.h"
#include "server/stats.h"

namespace {

using quorlex::server::DictCommand;

std::string requoted(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (char c : word) {
      if (c == '"' || c == '\\' || c == '\'') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

void checkFraming(const std::string& answer) {
  QUORLEX_FUZZ_CHECK(answer.size() >= 5);
  QUORLEX_FUZZ_CHECK(answer.compare(answer.size() - 2, 2, "\r\n") == 0);
  for (std::size_t i = 0; i < answer.size(); ++i) {
    if (answer[i] == '\n') QUORLEX_FUZZ_CHECK(i > 0 && answer[i - 1] == '\r');
  }
  QUORLEX_FUZZ_CHECK(answer[0] >= '1' && answer[0] <= '5');
  for (int i = 1; i < 3; ++i) QUORLEX_FUZZ_CHECK(answer[i] >= '0' && answer[i] <= '9');
  QUORLEX_FUZZ_CHECK(answer[3] == ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > quorlex::fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  quorlex::server::ServerStats stats;
  quorlex::server::DictSettings settings;
  quorlex::server::DictSession session(quorlex::fuzz::fixtureCatalog(), stats, settings, "fuzz", 1);
  quorlex::server::DictParser parser;
  DictCommand command;
  while (input.remaining_bytes() > 0) {
    parser.feed(input.ConsumeRandomLengthString(4 * quorlex::server::DictParser::kMaxLine));
    while (parser.next(&command)) {
      if (command.problem == DictCommand::Problem::kNone) {
        std::vector<std::string> again;
        QUORLEX_FUZZ_CHECK(quorlex::server::splitWords(requoted(command.words), &again));
        QUORLEX_FUZZ_CHECK(again == command.words);
      }
      std::string answer;
      bool open = session.answer(command, &answer);
      if (command.problem == DictCommand::Problem::kNone && command.words.empty()) {
        QUORLEX_FUZZ_CHECK(answer.empty());
        continue;
      }
      checkFraming(answer);
      if (!open) return 0;
    }
  }
  return 0;
}
