// The senses file: a fixed pair of three entries and a fuzzed senses file beside it,
// whose header is either the input's own or the one that matches the pair up to its
// briefs' size, followed by the input's (that size, the briefs, offsets and blocks).
// Opening refuses it or not; every entry is then looked up, and a meaning has senses
// only when its entry's block was read whole, and its briefs are read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "service/sense_file.h"
#include "service/thesaurus.h"
#include "service/thesaurus_impl.h"

namespace {

constexpr char kData[] =
    "UTF-8\n"
    "cold|2\n(adj)|chilly\n(noun)|common cold\n"
    "cop|1\n(noun)|policeman\n"
    "warm|1\n(adj)|lukewarm\n";
constexpr char kIndex[] = "UTF-8\n3\ncold|6\ncop|45\nwarm|68\n";
const char* const kWords[] = {"cold", "cop", "warm"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = quorlex::fuzz;
  if (size > fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  static const std::string dat = fuzz::writeScratchFile("th_en_senses.dat", kData);
  static const std::string idx = fuzz::writeScratchFile("th_en_senses.idx", kIndex);
  static const std::string matchingHeader = [] {
    quorlex::SenseFileWriter writer;
    for (const char* word : kWords) writer.add(quorlex::SenseEntry{word, 0, {}});
    std::string text = writer.text(sizeof kData - 1);
    return text.substr(0, text.find(" briefs ") + 8);
  }();
  std::string text = input.ConsumeBool() ? matchingHeader : "";
  text += input.ConsumeRemainingBytesAsString();
  fuzz::writeScratchFile("th_en_senses.senses", text);

  quorlex::ThesaurusOptions options = quorlex::ThesaurusOptions::forPrefix(idx.substr(0, idx.size() - 4));
  options.forms = false;
  try {
    quorlex::Thesaurus th(options);
    for (const char* word : kWords) {
      std::vector<quorlex::Entry> found = th.lookup(word);
      QUORLEX_FUZZ_CHECK(found.size() == 1);
      std::vector<quorlex::SenseBrief> briefs;
      th.impl().briefs(word, &briefs);
      for (const quorlex::SenseBrief& brief : briefs) QUORLEX_FUZZ_CHECK(brief.usage.find('\n') == std::string_view::npos);
      for (const quorlex::Meaning& meaning : found[0].meanings) {
        for (const std::string& example : meaning.examples) {
          QUORLEX_FUZZ_CHECK(example.find('\t') == std::string::npos && example.find('\n') == std::string::npos);
        }
      }
    }
  } catch (const quorlex::ThesaurusError& error) {
    QUORLEX_FUZZ_CHECK(error.kind() == quorlex::ThesaurusError::Kind::kFormat);
  }
  return 0;
}
