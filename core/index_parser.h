// Turning the text of an index file into the in-memory index.
#ifndef QUORLEX_CORE_INDEX_PARSER_H_
#define QUORLEX_CORE_INDEX_PARSER_H_

#include <cstddef>
#include <cstdint>

namespace quorlex {

// Bytes past the end of an index text that the parser may read (never write); making them
// zero keeps memory checkers quiet.
constexpr std::size_t kIndexSlack = 32;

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

enum class IndexStatus {
  kOk,
  kOutOfMemory,    // a block could not be had; nothing is left allocated
  kNegativeCount,  // the declared count is below 0; nothing is left allocated
};

// Parses `size` bytes of index text: line 1 the encoding, line 2 the declared count N,
// then up to N "word|offset" lines until the end or an empty line; lines without '|' are
// skipped. Lines are read as 199-byte pieces under the line-end rule. Takes ownership of
// `text`, a C-heap block, which becomes `words` or is freed.
// REQUIRES: `text` holds size + kIndexSlack bytes.
IndexStatus parseIndex(char* text, std::size_t size, ParsedIndex* index);

}  // namespace quorlex

#endif  // QUORLEX_CORE_INDEX_PARSER_H_
