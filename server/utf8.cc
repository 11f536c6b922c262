#include "server/utf8.h"

#include <cstddef>

namespace quorlex::server {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character at text[*i], moving *i past it; U+FFFD, moving by one byte, for a byte
// that begins no well-formed character.
char32_t decodeOne(std::string_view text, std::size_t* i, bool* valid) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(*i);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // the smallest value this length may encode
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    least = 0x10000;
  }
  bool good = length != 0 && *i + length <= text.size();
  for (std::size_t k = 1; good && k < length; ++k) {
    unsigned char next = byte(*i + k);
    good = (next & 0xC0) == 0x80;
    value = (value << 6) | (next & 0x3F);
  }
  good = good && value >= least && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  if (!good) {
    *valid = false;
    ++*i;
    return kReplacement;
  }
  *i += length;
  return value;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  bool valid = true;
  for (std::size_t i = 0; i < text.size() && valid;) decodeOne(text, &i, &valid);
  return valid;
}

std::u32string codePoints(std::string_view text) {
  std::u32string result;
  result.reserve(text.size());
  bool valid = true;
  for (std::size_t i = 0; i < text.size();) result.push_back(decodeOne(text, &i, &valid));
  return result;
}

}  // namespace quorlex::server
