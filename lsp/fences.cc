/*
 * Keeps a list of a Markdown document's fence lines, sorted by line, and tells from that list
 * alone whether a line is code. update must follow each edit, since isCode trusts the stored line
 * numbers.
 */
#include "lsp/fences.h"

#include <algorithm>
#include <string_view>

namespace quorlex::lsp {

namespace {

constexpr std::size_t kMaxIndent = 3;  // four spaces make an indented code block instead
constexpr std::size_t kShortestFence = 3;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void Fences::update(const Document& document, std::size_t first, std::size_t oldEnd,
                    std::size_t newEnd) {
  auto byLine = [](const Marker& marker, std::size_t line) { return marker.line < line; };
  auto from = std::lower_bound(markers_.begin(), markers_.end(), first, byLine);
  auto to = std::lower_bound(from, markers_.end(), oldEnd, byLine);
  for (auto it = to; it != markers_.end(); ++it) it->line = it->line - oldEnd + newEnd;
  std::vector<Marker> read;
  for (std::size_t line = first; line < newEnd; ++line) {
    std::string_view text = document.line(line);
    std::size_t at = 0;
    while (at < text.size() && at <= kMaxIndent && text[at] == ' ') ++at;
    if (at > kMaxIndent || at == text.size() || (text[at] != '`' && text[at] != '~')) continue;
    char fence = text[at];
    std::size_t run = text.find_first_not_of(fence, at);
    if (run == std::string_view::npos) run = text.size();
    if (run - at < kShortestFence) continue;
    std::string_view rest = text.substr(run);
    // A backtick in the info string makes the line an inline code span instead.
    if (fence == '`' && rest.find('`') != std::string_view::npos) continue;
    bool bare = std::all_of(rest.begin(), rest.end(), isBlank);
    read.push_back({line, static_cast<std::uint32_t>(run - at), fence, bare});
  }
  from = markers_.erase(from, to);
  markers_.insert(from, read.begin(), read.end());
}

bool Fences::isCode(std::size_t line) const {
  const Marker* open = nullptr;
  // Pairs openers with closers from the top. Inside a block, a marker with the other character, a
  // shorter run or text after the run is content: a run of 3 does not close a run of 4.
  for (const Marker& marker : markers_) {
    if (marker.line > line) break;
    if (open == nullptr) {
      open = &marker;
    } else if (marker.fence == open->fence && marker.length >= open->length && marker.bare) {
      // The closing line still counts as code.
      if (marker.line == line) return true;
      open = nullptr;
    }
  }
  return open != nullptr;
}

}  // namespace quorlex::lsp
