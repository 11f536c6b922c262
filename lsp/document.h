// One open text document: its UTF-8 text and where each of its lines starts, kept up to
// date edit by edit so that an edit costs the bytes it moves, never a new reading of the
// whole text.
#ifndef QUORLEX_LSP_DOCUMENT_H_
#define QUORLEX_LSP_DOCUMENT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorlex::lsp {

class Document {
 public:
  // Lines end at "\n", "\r\n" or a "\r" alone, as the protocol counts them.
  explicit Document(std::string text);

  const std::string& text() const { return text_; }
  std::size_t lineCount() const { return lineStarts_.size(); }
  // The byte where line `line` starts. REQUIRES: line < lineCount().
  std::size_t lineStart(std::size_t line) const { return lineStarts_[line]; }
  // Line `line` without its line end. REQUIRES: line < lineCount().
  std::string_view line(std::size_t line) const;
  // The line that holds byte `offset` (the last line for the end of the text).
  std::size_t lineOf(std::size_t offset) const;

  // Replaces bytes [begin, end) with `text`. REQUIRES: begin <= end <= text().size().
  void replace(std::size_t begin, std::size_t end, std::string_view text);

  // The heap the document holds: its text and its line index.
  std::size_t memoryUse() const {
    return text_.capacity() + lineStarts_.capacity() * sizeof(std::size_t);
  }

 private:
  // True when a line starts at byte `at` of the text (never at 0, which always starts one).
  bool startsLine(std::size_t at) const;

  std::string text_;
  std::vector<std::size_t> lineStarts_;  // lineStarts_[0] == 0
};

}  // namespace quorlex::lsp

#endif  // QUORLEX_LSP_DOCUMENT_H_
