// Turning the text of an index file into the in-memory index.
#ifndef QUORLEX_CORE_INDEX_PARSER_H_
#define QUORLEX_CORE_INDEX_PARSER_H_

#include <cstddef>
#include <cstdint>

namespace quorlex {

// The loaded index. `words` is one C-heap block holding the `count` words, each ended by a
// NUL; `list[i]` points at word i inside it and `offsets[i]` is its data-file position.
// All four blocks belong to whoever receives them; all are null when `count` is 0, except
// `encoding`, the first line's copy, which is always present after a successful parse.
struct ParsedIndex {
  char* encoding = nullptr;
  char* words = nullptr;
  char** list = nullptr;
  std::uint32_t* offsets = nullptr;
  int count = 0;
};

// On any status but kOk nothing is left allocated and `*index` is untouched.
enum class IndexStatus {
  kOk,
  kOutOfMemory,    // a block could not be had
  kNegativeCount,  // the declared count is below 0
  kReadError,      // the file could not be read to its end
};

// Reads the index file open at `fd` from its current position to its end: line 1 the
// encoding, line 2 the declared count N, then up to N "word|offset" lines until the end
// or an empty line; lines without '|' are skipped. Lines are read as 199-byte pieces
// under the line-end rule.
IndexStatus loadIndex(int fd, ParsedIndex* index);

}  // namespace quorlex

#endif  // QUORLEX_CORE_INDEX_PARSER_H_
