// The fenced code blocks of a Markdown document (``` or ~~~ fences), which hold no prose.
// Only the fence lines are kept, edit by edit, so that an edit rereads the lines it
// touched and a request walks the fences before its line, never the text.
#ifndef QUORLEX_LSP_FENCES_H_
#define QUORLEX_LSP_FENCES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lsp/document.h"

namespace quorlex::lsp {

class Fences {
 public:
  // After an edit: lines [first, oldEnd) of the text before it are now lines
  // [first, newEnd) of `document`; rereads those. A document just opened is lines
  // [0, 0) become [0, lineCount()).
  void update(const Document& document, std::size_t first, std::size_t oldEnd, std::size_t newEnd);

  // True when line `line` opens, closes or lies within a fenced code block (one left
  // open runs to the end of the document).
  bool isCode(std::size_t line) const;

  std::size_t memoryUse() const { return markers_.capacity() * sizeof(Marker); }

 private:
  // A line that may open or close a fence.
  struct Marker {
    std::size_t line;
    std::uint32_t length;  // of the run of fence characters
    char fence;            // '`' or '~'
    bool bare;             // nothing but blanks after the run: it can close a fence
  };

  std::vector<Marker> markers_;  // by line
};

}  // namespace quorlex::lsp

#endif  // QUORLEX_LSP_FENCES_H_
