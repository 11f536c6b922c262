// The letter classes a text's words are told by: Unicode's, whatever the process's
// locale. ASCII, most of any text, is told without a call.
#ifndef QUORLEX_SERVICE_LETTERS_H_
#define QUORLEX_SERVICE_LETTERS_H_

namespace quorlex {

bool isWideLetter(wchar_t c);
bool isWideUpper(wchar_t c);
bool isWideSpace(wchar_t c);  // a blank or line end beyond ASCII

// Any byte of 0x80 or more is none: a byte of UTF-8 text can be asked.
inline bool isAsciiLetter(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

inline bool isLetter(wchar_t c) {
  if (c < 0x80) return isAsciiLetter(static_cast<unsigned char>(c));
  return isWideLetter(c);
}

inline bool isUpper(wchar_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return isWideUpper(c);
}

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_LETTERS_H_
