/*
 * Turns the text of a thesaurus data file into index text that tells at which byte each entry
 * starts. A cursor hands out one line at a time with its number and start; the builder takes the
 * encoding line, then records the word and position of each header and steps over the meaning
 * lines it announces. Words stay views into the data until the sorted entries are written out. The
 * caller's index string is assigned at the very end, so an error on the way leaves it as it was.
 */
#include "tools/index_builder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/atomic_file.h"

namespace quorlex::tools {

namespace {

// The largest byte position an index offset holds: the library reads it as a 32-bit value.
constexpr std::uint64_t kLargestOffset = 0xFFFFFFFFu;

// A CR or LF at the end goes, and so does a CR just before the last byte, as the library
// strips the lines it reads.
std::string_view stripLineEnd(std::string_view raw) {
  std::size_t n = raw.size();
  // For "ab\r\n" n is 4 and raw[2] is the CR, so "ab" is left. This test must come first: the one
  // below would take off the LF alone and leave the CR.
  if (n > 1 && raw[n - 2] == '\r') return raw.substr(0, n - 2);
  if (n > 0 && (raw[n - 1] == '\r' || raw[n - 1] == '\n')) return raw.substr(0, n - 1);
  return raw;
}

// Walks the LF-separated lines of a text, numbering them from 1.
class LineCursor {
 public:
  explicit LineCursor(std::string_view data) : data_(data) {}

  bool next(std::string_view* text) {
    // Text ending in LF yields no extra empty line, since pos_ then equals the size; a last line
    // without LF is still returned.
    if (pos_ == data_.size()) return false;
    start_ = pos_;
    std::size_t lf = data_.find('\n', pos_);
    pos_ = lf == std::string_view::npos ? data_.size() : lf + 1;
    ++number_;
    *text = stripLineEnd(data_.substr(start_, pos_ - start_));
    return true;
  }
  std::size_t start() const { return start_; }
  std::size_t number() const { return number_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
  std::size_t number_ = 0;
};

struct IndexEntry {
  std::string_view word;
  std::uint64_t offset;
};

std::string excerpt(std::string_view text) {
  constexpr std::size_t kShown = 40;
  return text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
}

Status formatError(const std::string& name, std::size_t line, const std::string& what,
                   std::string* error) {
  *error = name + ":" + std::to_string(line) + ": " + what;
  return Status::kFileError;
}

}  // namespace

Status buildIndexFromBytes(const std::string& name, std::string_view data, std::string* indexText,
                           std::string* error) {
  LineCursor cursor(data);
  std::string_view encoding;
  if (!cursor.next(&encoding)) {
    return formatError(name, 1, "empty file: a data file begins with its encoding line", error);
  }

  std::vector<IndexEntry> entries;
  std::string_view header;
  while (cursor.next(&header)) {
    std::size_t line = cursor.number();
    // The first bar splits the header, so a second one spoils the count: "a|b|2" gives the count
    // "b|2", which is refused.
    std::size_t bar = header.find('|');
    std::string_view count = bar == std::string_view::npos ? std::string_view() : header.substr(bar + 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) {
      return formatError(name, line,
                         "\"" + excerpt(header) + "\" is not an entry header \"word|count\"", error);
    }
    if (cursor.start() > kLargestOffset) {
      return formatError(name, line,
                         "entry starts at byte " + std::to_string(cursor.start()) +
                             ", beyond the largest offset an index holds (4294967295)",
                         error);
    }
    entries.push_back(IndexEntry{header.substr(0, bar), cursor.start()});

    // More digits than any file has lines: the loop below runs out of lines first.
    std::uint64_t meanings = count.size() > 18 ? UINT64_MAX : std::stoull(std::string(count));
    std::string_view skipped;
    for (std::uint64_t i = 0; i < meanings; ++i) {
      // Running out of lines is reported at the header, whose number was saved before the cursor
      // moved on.
      if (!cursor.next(&skipped)) {
        return formatError(name, line,
                           "header \"" + excerpt(header) + "\" announces " + std::string(count) +
                               " meaning lines, but the file ends after " + std::to_string(i),
                           error);
      }
    }
  }

  // string_view compares bytes as unsigned, so a word starting with byte 0xC3 sorts after "z" in
  // any locale.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return a.word < b.word; });
  std::string text;
  text.reserve(encoding.size() + 16 + entries.size() * 24);
  text.append(encoding).append("\n").append(std::to_string(entries.size())).append("\n");
  for (const IndexEntry& entry : entries) {
    text.append(entry.word).append("|").append(std::to_string(entry.offset)).append("\n");
  }
  *indexText = std::move(text);
  return Status::kOk;
}

Status buildIndex(const std::string& datPath, std::string* indexText, std::string* error) {
  // The views taken during the build point into this string, so it has to outlive the call below.
  std::string data;
  Status status = readWholeFile(datPath, &data, error);
  if (status != Status::kOk) return status;
  return buildIndexFromBytes(datPath, data, indexText, error);
}

}  // namespace quorlex::tools
