#include "lsp/positions.h"

namespace quorlex::lsp {

namespace {

// The bytes of the UTF-8 character that begins with `lead`, and its UTF-16 units. A
// byte that begins no character (the text is UTF-8, but an edit may cut one) counts
// as one byte and one unit.
struct Width {
  std::size_t bytes;
  std::size_t units16;
};

Width widthOf(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return {4, 2};
  if (lead >= 0xE0 && lead < 0xF0) return {3, 1};
  if (lead >= 0xC0 && lead < 0xE0) return {2, 1};
  return {1, 1};
}

}  // namespace

std::size_t byteInLine(std::string_view line, std::size_t character, Encoding encoding) {
  if (encoding == Encoding::kUtf8) {
    std::size_t at = character < line.size() ? character : line.size();
    // Inside a character: back to where it starts.
    while (at > 0 && at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
    return at;
  }
  std::size_t at = 0;
  std::size_t units = 0;
  while (at < line.size()) {
    Width width = widthOf(static_cast<unsigned char>(line[at]));
    if (units + width.units16 > character) break;
    units += width.units16;
    at += width.bytes;
  }
  return at < line.size() ? at : line.size();
}

std::size_t unitsInLine(std::string_view line, std::size_t bytes, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return bytes;
  std::size_t units = 0;
  for (std::size_t at = 0; at < bytes;) {
    Width width = widthOf(static_cast<unsigned char>(line[at]));
    units += width.units16;
    at += width.bytes;
  }
  return units;
}

std::optional<std::size_t> offsetOf(const Document& document, Position position,
                                    Encoding encoding) {
  if (position.line >= document.lineCount()) return std::nullopt;
  return document.lineStart(position.line) +
         byteInLine(document.line(position.line), position.character, encoding);
}

Position positionOf(const Document& document, std::size_t offset, Encoding encoding) {
  std::size_t line = document.lineOf(offset);
  std::string_view text = document.line(line);
  std::size_t bytes = offset - document.lineStart(line);
  return {line, unitsInLine(text, bytes < text.size() ? bytes : text.size(), encoding)};
}

}  // namespace quorlex::lsp
