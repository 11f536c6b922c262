// The data-entry parse: index and data text both come from the input, and the words the
// index names are looked up along with words from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/wordvane.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = quorlex::fuzz;
  if (size > fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  std::string index = input.ConsumeRandomLengthString(fuzz::kMaxInput);
  std::string dataText = input.ConsumeRandomLengthString(fuzz::kMaxInput);
  std::vector<std::string> words = fuzz::indexWords(index, 32);
  while (input.remaining_bytes() > 0 && words.size() < 40) {
    words.push_back(input.ConsumeRandomLengthString(fuzz::kMaxWord));
  }

  std::string idx = fuzz::writeScratchFile("lookup.idx", index);
  std::string dat = fuzz::writeScratchFile("lookup.dat", dataText);
  quorlex::Wordvane th(idx.c_str(), dat.c_str());
  for (const std::string& word : words) {
    int n = fuzz::checkedLookup(th, word);
    // A second lookup reads the same entry again: nothing is carried between lookups.
    QUORLEX_FUZZ_CHECK(fuzz::checkedLookup(th, word) == n);
  }
  return 0;
}
