/*
 * Copies, searches, trims and parses byte text; copyText does the allocating for mystrdup, and its
 * result is released with free().
 */
#include "core/str_util.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/heap.h"
#include "core/wordvane.h"

namespace quorlex {

char* copyText(const char* p, std::size_t n) {
  char* copy = static_cast<char*>(heap::allocate(n + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, p, n);
  copy[n] = '\0';
  return copy;
}

char* mystrdup(const char* p) { return copyText(p, std::strlen(p)); }

int mystr_indexOfChar(const char* d, int c) {
  const char* hit = std::strchr(d, c);
  return hit == nullptr ? -1 : static_cast<int>(hit - d);
}

void mychomp(char* s) {
  std::size_t n = std::strlen(s);
  // Both tests use the length from before any cut: "ab\r\n" loses bytes 3 and 2, and "a\rb" is cut
  // to "a".
  if (n > 0 && (s[n - 1] == '\r' || s[n - 1] == '\n')) s[n - 1] = '\0';
  if (n > 1 && s[n - 2] == '\r') s[n - 2] = '\0';
}

int parseAtoi(const char* p, const char* end) {
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Magnitudes past LONG_MAX + 1 are clamped before the sign is applied, as strtol does.
  const std::uint64_t limit = negative ? std::uint64_t{LONG_MAX} + 1 : std::uint64_t{LONG_MAX};
  // Up to this bound another digit, even 9, cannot pass LONG_MAX, so the division below is spared.
  constexpr std::uint64_t kNoOverflow = (std::uint64_t{LONG_MAX} - 9) / 10;
  std::uint64_t magnitude = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    unsigned digit = static_cast<unsigned>(*p - '0');
    if (magnitude <= kNoOverflow) {
      magnitude = magnitude * 10 + digit;
    } else {
      // Once at limit the value stays there, as limit exceeds (limit - digit) / 10.
      magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
  }
  // Negating while still unsigned keeps a magnitude of LONG_MAX + 1 from overflowing a long.
  long value = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
  return static_cast<int>(value);
}

}  // namespace quorlex
