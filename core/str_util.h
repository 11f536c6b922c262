// Byte-text helpers the parsers share; the public ones are declared in core/wordvane.h.
#ifndef QUORLEX_CORE_STR_UTIL_H_
#define QUORLEX_CORE_STR_UTIL_H_

#include <cstddef>

namespace quorlex {

// Length of the `n` bytes at `s` once the line-end rule has stripped them: a CR or LF at
// n-1 goes, and a CR at n-2 ends the text whatever follows it.
inline std::size_t strippedLength(const char* s, std::size_t n) {
  if (n > 1 && s[n - 2] == '\r') return n - 2;
  if (n > 0 && (s[n - 1] == '\r' || s[n - 1] == '\n')) return n - 1;
  return n;
}

// The number at the front of [p, end) as the C library's atoi reads it: white space, an
// optional sign, digits; a value past the range of long saturates there and is then
// truncated to int, as glibc does.
int parseAtoi(const char* p, const char* end);

// A NUL-terminated copy of the `n` bytes at `p` from the C heap, or null when memory is
// exhausted.
char* copyText(const char* p, std::size_t n);

}  // namespace quorlex

#endif  // QUORLEX_CORE_STR_UTIL_H_
