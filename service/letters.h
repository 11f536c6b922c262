// The letter classes a text's words are told by: Unicode's, whatever the process's
// locale. ASCII, most of any text, is told without a call.
#ifndef QUORLEX_SERVICE_LETTERS_H_
#define QUORLEX_SERVICE_LETTERS_H_

namespace quorlex {

bool isWideLetter(wchar_t c);
bool isWideUpper(wchar_t c);
bool isWideSpace(wchar_t c);  // a blank or line end beyond ASCII

inline bool isLetter(wchar_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return isWideLetter(c);
}

inline bool isUpper(wchar_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return isWideUpper(c);
}

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_LETTERS_H_
