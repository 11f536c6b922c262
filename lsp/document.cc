#include "lsp/document.h"

#include <algorithm>

namespace quorlex::lsp {

Document::Document(std::string text) : text_(std::move(text)), lineStarts_{0} {
  for (std::size_t at = 1; at <= text_.size(); ++at) {
    if (startsLine(at)) lineStarts_.push_back(at);
  }
}

bool Document::startsLine(std::size_t at) const {
  char before = text_[at - 1];
  return before == '\n' || (before == '\r' && (at == text_.size() || text_[at] != '\n'));
}

std::string_view Document::line(std::size_t line) const {
  std::size_t begin = lineStarts_[line];
  std::size_t end = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] : text_.size();
  // Only a line followed by another has a line end: "\n", "\r\n" or "\r".
  if (end > begin && text_[end - 1] == '\n') --end;
  if (end > begin && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(begin, end - begin);
}

std::size_t Document::lineOf(std::size_t offset) const {
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
}

void Document::replace(std::size_t begin, std::size_t end, std::string_view text) {
  text_.replace(begin, end - begin, text);
  // A line start depends on the byte before it and the byte at it, so only the starts
  // from `begin` to the end of the new text can change; those after move by the
  // difference in length.
  std::size_t newEnd = begin + text.size();
  auto first = std::lower_bound(lineStarts_.begin() + 1, lineStarts_.end(), begin);
  auto last = std::upper_bound(first, lineStarts_.end(), end);
  std::vector<std::size_t> changed;
  for (std::size_t at = std::max<std::size_t>(begin, 1); at <= newEnd; ++at) {
    if (startsLine(at)) changed.push_back(at);
  }
  std::size_t index = static_cast<std::size_t>(first - lineStarts_.begin());
  lineStarts_.erase(first, last);
  for (auto it = lineStarts_.begin() + static_cast<std::ptrdiff_t>(index); it != lineStarts_.end(); ++it) {
    *it = *it - end + newEnd;
  }
  lineStarts_.insert(lineStarts_.begin() + static_cast<std::ptrdiff_t>(index), changed.begin(),
                     changed.end());
}

}  // namespace quorlex::lsp
