// What is a letter, and a capital, by Unicode's character classes whatever the
// process's locale: the rule every part of service/ and its front ends tell words by.
#ifndef QUORLEX_SERVICE_LETTERS_H_
#define QUORLEX_SERVICE_LETTERS_H_

namespace quorlex {

bool isLetter(wchar_t c);
bool isUpper(wchar_t c);

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_LETTERS_H_
