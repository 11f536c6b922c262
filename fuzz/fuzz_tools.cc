// The command's own paths over a fuzzed pair: the pair is checked as `quorlex check`
// checks it, and a fuzzed text is rewritten through it as `quorlex rewrite` does. With a
// rate of 0 the text must come back byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "runtime/random.h"
#include "service/check.h"
#include "tools/cli_io.h"
#include "tools/cli_rewrite.h"
#include "tools/cli_thesaurus.h"

namespace {

std::string readBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

// The command runs in the user's locale; a UTF-8 one gives the rewrite's word scanner
// multibyte letters to meet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

namespace {

// A Hunspell dictionary of a few English words and the plural and past rules, so that
// the forms the rewrite makes are checked by a real Hunspell without loading a large
// dictionary for each input; and a few irregular forms beside the fuzzed index, which
// spare reading WordNet's for each input.
std::string tinyDictionary() {
  static const std::string prefix = [] {
    namespace fuzz = quorlex::fuzz;
    fuzz::writeScratchFile("th_en_US_tools.forms",
                           "# quorlex irregular forms 1\nran\tv\trun\nmice\tn\tmouse\n");
    fuzz::writeScratchFile("en_tiny.aff",
                           "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\nSFX D Y 1\nSFX D 0 ed .\n");
    std::string dic = fuzz::writeScratchFile("en_tiny.dic", "4\njump/SD\nleap/SD\nhouse/S\nhome/S\n");
    return dic.substr(0, dic.size() - 4);
  }();
  return prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = quorlex::fuzz;
  namespace tools = quorlex::tools;
  if (size > fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  std::string index = input.ConsumeRandomLengthString(fuzz::kMaxInput);
  std::string dataText = input.ConsumeRandomLengthString(fuzz::kMaxInput);
  std::string stopWords = input.ConsumeRandomLengthString(1024);
  bool unchanged = input.ConsumeBool();
  auto seed = input.ConsumeIntegral<std::uint64_t>();
  std::string text = input.ConsumeRemainingBytesAsString();

  // An English name, so that word forms (WordNet's rules, Hunspell's checks) take part.
  std::string idx = fuzz::writeScratchFile("th_en_US_tools.idx", index);
  std::string dat = fuzz::writeScratchFile("th_en_US_tools.dat", dataText);
  for (const std::string& problem : quorlex::checkPair(idx, dat).problems) {
    QUORLEX_FUZZ_CHECK(problem.rfind(idx + ":", 0) == 0 || problem.rfind(dat + ":", 0) == 0);
  }

  tools::CommandThesaurus thesaurus;
  std::string error;
  if (thesaurus.open(tools::PairPaths{idx, dat}, tools::FormsOptions{false, tinyDictionary()}, &error) !=
      tools::Status::kOk) {
    return 0;
  }
  tools::RewriteCommand command;
  command.options.rate = unchanged ? 0.0 : 1.0;
  command.options.names = (seed & 1) != 0;
  command.options.related = (seed & 2) != 0;
  command.options.sense = (seed & 4) != 0 ? quorlex::Sense::kAny : quorlex::Sense::kFirst;
  command.options.stopFiles = {fuzz::writeScratchFile("tools.stop", stopWords)};
  command.files = {fuzz::writeScratchFile("tools.txt", text)};
  std::string rewritten = fuzz::writeScratchFile("tools.out", "");
  int fd = open(rewritten.c_str(), O_WRONLY | O_TRUNC);
  QUORLEX_FUZZ_CHECK(fd >= 0);
  quorlex::Random random(seed);
  tools::Output output(fd);
  tools::Status status = tools::rewrite(thesaurus, std::move(random), command, &output);
  QUORLEX_FUZZ_CHECK(output.flush());
  close(fd);
  QUORLEX_FUZZ_CHECK(status == tools::Status::kOk);
  if (unchanged) QUORLEX_FUZZ_CHECK(readBack(rewritten) == text);
  return 0;
}
