// What the fuzz targets share: the files they write, the words they try, and the checks
// every lookup result must pass.
//
// Inputs are split with FuzzedDataProvider: each text field is read with
// ConsumeRandomLengthString, which ends a field at a backslash followed by any byte but
// a second backslash, so a seed is written by hand as its fields separated by a line
// holding a single backslash.
#ifndef QUORLEX_FUZZ_FUZZ_SUPPORT_H_
#define QUORLEX_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/wordvane.h"

// A property that failed: says which, then aborts, so the fuzzer keeps the input.
#define QUORLEX_FUZZ_CHECK(condition)                                                \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)

namespace quorlex {
namespace fuzz {

// Larger inputs are skipped: every limit of the formats is reached well below this, and
// bigger inputs only slow the search down.
constexpr std::size_t kMaxInput = 64 * 1024;

// Words are read up to this length: past the 100 bytes a random synonym keeps and the
// 256 a lookup copies on the stack.
constexpr std::size_t kMaxWord = 300;

// Writes `bytes` to the file `name` in this process's private folder (made on first use,
// removed at exit) and returns its path.
std::string writeScratchFile(const std::string& name, const std::string& bytes);

// The bytes before the first '|' of each LF-separated line of `index`, at most `limit`
// of them: the words an index built from this text may hold.
std::vector<std::string> indexWords(const std::string& index, std::size_t limit);

// Looks up `word` and checks the result: a count of 0 or more, null stored with 0, and
// for each meaning either an unread record (no gloss, no synonyms) or one whose synonyms
// are non-null texts without '|' or LF and whose gloss ends with the first synonym and
// is either that synonym alone or at most 199 bytes. Releases the list and returns the
// count.
int checkedLookup(const Wordvane& th, const std::string& word);

}  // namespace fuzz
}  // namespace quorlex

#endif  // QUORLEX_FUZZ_FUZZ_SUPPORT_H_
