// The index load: the index text comes from the input, the data file is fixed, and every
// word the index names is looked up.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/wordvane.h"
#include "fuzz/fuzz_support.h"

namespace {

// Entries at a few offsets, so that offsets the input makes up land on text of all kinds.
constexpr char kData[] =
    "UTF-8\n"
    "cat|2\n(noun)|feline|kitty\n(verb)|vomit\n"
    "dog|1\n(noun)|hound\n"
    "w|3\nalone\n|\n(adj)|big||large\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = quorlex::fuzz;
  if (size > fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  std::string index = input.ConsumeRandomLengthString(fuzz::kMaxInput);
  std::vector<std::string> words = fuzz::indexWords(index, 64);
  while (input.remaining_bytes() > 0 && words.size() < 72) {
    words.push_back(input.ConsumeRandomLengthString(fuzz::kMaxWord));
  }

  static const std::string dat = fuzz::writeScratchFile("index_load.dat", kData);
  std::string idx = fuzz::writeScratchFile("index_load.idx", index);
  quorlex::Wordvane th(idx.c_str(), dat.c_str());

  // The encoding is the first line, cut to 199 bytes; without it the object is empty.
  const char* encoding = th.get_th_encoding();
  if (encoding != nullptr) {
    std::size_t length = std::strlen(encoding);
    QUORLEX_FUZZ_CHECK(length <= 199 && index.compare(0, length, encoding) == 0);
  }
  for (const std::string& word : words) {
    int n = fuzz::checkedLookup(th, word);
    QUORLEX_FUZZ_CHECK(encoding != nullptr || n == 0);
  }
  th.__dtor();
  QUORLEX_FUZZ_CHECK(th.get_th_encoding() == nullptr && fuzz::checkedLookup(th, "cat") == 0);
  return 0;
}
