// Positions as the protocol gives them (a line, and a character counted in UTF-16 or
// UTF-8 code units) and byte offsets into a document: every conversion between the two
// is here, so that no handler counts characters on its own.
#ifndef QUORLEX_LSP_POSITIONS_H_
#define QUORLEX_LSP_POSITIONS_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "lsp/document.h"

namespace quorlex::lsp {

// The unit a position's character counts; UTF-16 unless the client offers UTF-8.
enum class Encoding { kUtf16, kUtf8 };

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
};

// The byte in `line` (no line end) where `character` units from its start fall: the
// start of the character they fall in, and the line's end for a count past it.
std::size_t byteInLine(std::string_view line, std::size_t character, Encoding encoding);

// The units from the start of `line` to byte `bytes` of it. REQUIRES: bytes <= size.
std::size_t unitsInLine(std::string_view line, std::size_t bytes, Encoding encoding);

// The byte offset of `position` in `document`; nullopt for a line past its last.
std::optional<std::size_t> offsetOf(const Document& document, Position position,
                                    Encoding encoding);

// The position of byte `offset`. REQUIRES: offset <= text size, at a character's start.
Position positionOf(const Document& document, std::size_t offset, Encoding encoding);

}  // namespace quorlex::lsp

#endif  // QUORLEX_LSP_POSITIONS_H_
