// UTF-8 as the servers meet it: checking what a client sent, and reading code points.
#ifndef QUORLEX_SERVER_UTF8_H_
#define QUORLEX_SERVER_UTF8_H_

#include <string>
#include <string_view>

namespace quorlex::server {

// True when `text` is well-formed UTF-8: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view text);

// The code points of `text`; each byte that begins no well-formed character gives one
// U+FFFD.
std::u32string codePoints(std::string_view text);

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_UTF8_H_
