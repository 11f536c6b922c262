#include "service/check.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/line_reader.h"
#include "core/str_util.h"
#include "runtime/charset.h"
#include "service/thesaurus_file.h"

namespace quorlex {

namespace {

// Bytes of a line the library takes in one read, less the NUL of its buffer.
constexpr std::size_t kIndexPiece = kIndexLineLimit - 1;
constexpr std::size_t kDataPiece = kDataLineLimit - 1;

// The library seeks the data file with signed 32-bit positions.
constexpr std::uint64_t kLargestSeek = 0x7FFFFFFF;

enum File { kIndex, kData };

struct Problem {
  File file;
  std::size_t line;
  std::string what;
};

// One read of the library's line reader, with the LF-separated line it belongs to.
struct Piece {
  std::string_view text;
  std::size_t line;
};

class PieceReader {
 public:
  PieceReader(std::string_view data, int limit) : data_(data), limit_(limit) {}

  bool next(Piece* piece) {
    if (pos_ == data_.size()) return false;
    LinePiece read = takeLine(data_.data() + pos_, data_.size() - pos_, limit_);
    pos_ += read.consumed;
    piece->line = line_;
    if (data_[pos_ - 1] == '\n') ++line_;
    piece->text = std::string_view(read.text, read.length);
    return true;
  }
  std::string_view rest() const { return data_.substr(pos_); }

 private:
  std::string_view data_;
  int limit_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

// Where each LF-separated line of a text starts.
std::vector<std::size_t> lineStarts(std::string_view data) {
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < data.size();) {
    starts.push_back(pos);
    std::size_t lf = data.find('\n', pos);
    pos = lf == std::string_view::npos ? data.size() : lf + 1;
  }
  return starts;
}

// The 1-based line holding byte `offset`; REQUIRES: offset < data size.
std::size_t lineOf(const std::vector<std::size_t>& starts, std::uint64_t offset) {
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A data line in a message: its start, so that an overlong one does not flood the report.
std::string quotedStart(std::string_view text) {
  constexpr std::size_t kShown = 60;
  return text.size() <= kShown ? quoted(text) : quoted(std::string(text.substr(0, kShown)) + "...");
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void findLongLines(std::string_view data, std::size_t limit, File file, std::vector<Problem>* problems) {
  std::size_t line = 1;
  for (std::size_t pos = 0; pos < data.size(); ++line) {
    std::size_t lf = data.find('\n', pos);
    std::size_t end = lf == std::string_view::npos ? data.size() : lf + 1;
    if (end - pos > limit) {
      problems->push_back({file, line,
                           "line of " + std::to_string(end - pos) +
                               " bytes (line end included) is longer than the " + std::to_string(limit) +
                               " the library reads in one piece"});
    }
    pos = end;
  }
}

bool knownCharacterSet(const std::string& name) {
  return Converter::open(name, "UTF-8", Converter::Failure::kReject).has_value();
}

struct IndexEntry {
  std::string_view word;
  std::uint32_t offset;
  std::size_t line;
};

// A data line that an index offset points at and that holds the header of its word.
struct Header {
  std::size_t line;
  std::string_view text;
  int count;  // of meaning lines, as the library reads it
};

class PairChecker {
 public:
  PairChecker(std::string_view index, std::string_view data) : index_(index), data_(data) {}

  void run() {
    findLongLines(index_, kIndexPiece, kIndex, &problems_);
    findLongLines(data_, kDataPiece, kData, &problems_);
    findNulBytes(index_, kIndex);
    findNulBytes(data_, kData);
    readIndex();
    checkOrderAndDuplicates();
    checkOffsets();
    checkHeaderCounts();
  }
  std::vector<Problem>& problems() { return problems_; }
  std::size_t entries() const { return entries_.size(); }

 private:
  // A problem the line has already been reported for is not repeated: a long line read in
  // many pieces would otherwise name itself once a piece.
  void add(File file, std::size_t line, std::string what) {
    if (!problems_.empty() && problems_.back().file == file && problems_.back().line == line &&
        problems_.back().what == what) {
      return;
    }
    problems_.push_back({file, line, std::move(what)});
  }

  // The library's reader ends a line's text at its first NUL: what follows on that line
  // is never seen.
  void findNulBytes(std::string_view text, File file) {
    std::vector<std::size_t> starts;
    for (std::size_t at = text.find('\0'); at != std::string_view::npos; at = text.find('\0', at + 1)) {
      if (starts.empty()) starts = lineStarts(text);
      std::size_t line = lineOf(starts, at);
      add(file, line, "NUL byte at column " + std::to_string(at - starts[line - 1] + 1) +
                          ": the library reads the line only up to it");
    }
  }

  // Offsets are kept in 32 bits: a larger number, or a negative one, names another place.
  void checkOffsetWidth(std::string_view number, std::uint32_t offset, std::size_t line) {
    std::size_t start = number.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) return;
    bool negative = number[start] == '-';
    if (number[start] == '+' || negative) ++start;
    std::size_t end = number.find_first_not_of("0123456789", start);
    std::string_view digits = number.substr(start, end == std::string_view::npos ? end : end - start);
    std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
    if (digits.empty()) return;
    if (!negative && digits == std::to_string(offset)) return;
    add(kIndex, line, "offset " + std::string(negative ? "-" : "") + std::string(digits) +
                          " does not fit in 32 bits: the library reads it as " + std::to_string(offset));
  }

  void readIndex() {
    PieceReader reader(index_, kIndexLineLimit);
    Piece piece;
    if (!reader.next(&piece)) {
      add(kIndex, 1, "empty index: no character set line and no count line");
      return;
    }
    std::string name = charsetOf(piece.text);
    if (!knownCharacterSet(name)) add(kIndex, piece.line, "unknown character set " + quoted(name));

    if (!reader.next(&piece)) {
      add(kIndex, 2, "no count line");
      return;
    }
    std::size_t countLine = piece.line;
    int declared = parseAtoi(piece.text.data(), piece.text.data() + piece.text.size());

    while (reader.next(&piece)) {
      if (piece.text.empty()) {
        reportEarlyEnd(piece.line, reader.rest());
        break;
      }
      KeyedLine entry;
      if (!splitKeyedLine(piece.text.data(), piece.text.size(), &entry)) {
        add(kIndex, piece.line, "line without '|' is skipped");
        continue;
      }
      auto offset = static_cast<std::uint32_t>(entry.number);
      checkOffsetWidth(entry.rest, offset, piece.line);
      entries_.push_back({entry.key, offset, piece.line});
    }

    if (declared < 0 || static_cast<std::size_t>(declared) != entries_.size()) {
      std::string what = "declared count " + std::to_string(declared) + " differs from the " +
                         plural(entries_.size(), "entry that follows", "entries that follow");
      if (declared < 0) {
        what += "; the library refuses a negative count";
      } else if (static_cast<std::size_t>(declared) < entries_.size()) {
        what += "; the library loads only the first " + std::to_string(declared);
      }
      add(kIndex, countLine, what);
    }
  }

  void reportEarlyEnd(std::size_t line, std::string_view rest) {
    if (rest.find_first_not_of("\r\n") == std::string_view::npos) return;
    std::size_t last = lineStarts(index_).size();
    std::string unread = last == line ? "the rest of it is"
                         : last == line + 1
                             ? "line " + std::to_string(last) + " is"
                             : "lines " + std::to_string(line + 1) + " to " + std::to_string(last) + " are";
    add(kIndex, line, "line reads as empty, which ends the index: " + unread + " never read");
  }

  void checkOrderAndDuplicates() {
    std::unordered_map<std::string_view, std::vector<std::size_t>> lines;
    std::vector<std::string_view> firstSeen;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const IndexEntry& entry = entries_[i];
      if (i > 0 && entry.word < entries_[i - 1].word) {
        add(kIndex, entry.line,
            quoted(entry.word) + " is out of byte order: it sorts before " + quoted(entries_[i - 1].word) +
                " on line " + std::to_string(entries_[i - 1].line));
      }
      std::vector<std::size_t>& seen = lines[entry.word];
      if (seen.empty()) firstSeen.push_back(entry.word);
      seen.push_back(entry.line);
    }
    for (std::string_view word : firstSeen) {
      const std::vector<std::size_t>& seen = lines[word];
      if (seen.size() < 2) continue;
      std::string where;
      for (std::size_t line : seen) where += (where.empty() ? "" : ", ") + std::to_string(line);
      add(kIndex, seen.front(),
          quoted(word) + " appears " + std::to_string(seen.size()) + " times (lines " + where + ")");
    }
  }

  void checkOffsets() {
    dataLines_ = lineStarts(data_);
    for (const IndexEntry& entry : entries_) {
      std::string offset = "offset " + std::to_string(entry.offset);
      if (entry.offset >= data_.size()) {
        add(kIndex, entry.line,
            offset + " of " + quoted(entry.word) + " is past the end of the data file (" +
                std::to_string(data_.size()) + " bytes)");
        continue;
      }
      if (entry.offset > kLargestSeek) {
        add(kIndex, entry.line,
            offset + " of " + quoted(entry.word) + " is beyond the " + std::to_string(kLargestSeek) +
                " bytes the library can seek to");
        continue;
      }
      std::size_t line = lineOf(dataLines_, entry.offset);
      std::string where = "data line " + std::to_string(line);
      if (dataLines_[line - 1] != entry.offset) {
        add(kIndex, entry.line,
            offset + " of " + quoted(entry.word) + " falls inside " + where + ", not at its start");
        continue;
      }
      Piece piece;
      PieceReader(data_.substr(entry.offset), kDataLineLimit).next(&piece);
      KeyedLine header;
      if (!splitKeyedLine(piece.text.data(), piece.text.size(), &header)) {
        add(kIndex, entry.line,
            offset + " of " + quoted(entry.word) + " points at " + where + ", which holds no '|'");
      } else if (header.key != entry.word) {
        add(kIndex, entry.line,
            offset + " of " + quoted(entry.word) + " points at " + where + ", which begins " +
                quoted(std::string(header.key) + "|") + ", not " + quoted(std::string(entry.word) + "|"));
      } else {
        headers_.push_back({line, piece.text, header.number});
      }
    }
  }

  // An entry's meaning lines run up to the next line that is a header: one an index entry
  // points at, or one shaped "word|digits" (the next entry whether indexed or not).
  void checkHeaderCounts() {
    std::vector<bool> isHeader(dataLines_.size() + 2, false);
    for (std::size_t line = 1; line <= dataLines_.size(); ++line) {
      std::size_t start = dataLines_[line - 1];
      std::size_t end = line < dataLines_.size() ? dataLines_[line] : data_.size();
      const char* text = data_.data() + start;
      KeyedLine keyed;
      isHeader[line] = splitKeyedLine(text, strippedLength(text, end - start), &keyed) && isDecimal(keyed.rest);
    }
    for (const Header& header : headers_) isHeader[header.line] = true;
    isHeader[dataLines_.size() + 1] = true;

    std::sort(headers_.begin(), headers_.end(), [](const Header& a, const Header& b) { return a.line < b.line; });
    headers_.erase(std::unique(headers_.begin(), headers_.end(),
                               [](const Header& a, const Header& b) { return a.line == b.line; }),
                   headers_.end());
    for (const Header& header : headers_) {
      std::size_t next = header.line + 1;
      while (!isHeader[next]) ++next;
      std::size_t present = next - header.line - 1;
      int declared = header.count;
      if (declared >= 0 && static_cast<std::size_t>(declared) == present) continue;
      bool last = next > dataLines_.size();
      add(kData, header.line,
          "header " + quotedStart(header.text) + " announces " + std::to_string(declared) +
              (declared == 1 ? " meaning line, but " : " meaning lines, but ") + std::to_string(present) +
              (present == 1 ? " follows" : " follow") +
              (last ? " before the end of the file" : " before the next entry on line " + std::to_string(next)));
    }
  }

  std::string_view index_;
  std::string_view data_;
  std::vector<IndexEntry> entries_;
  std::vector<std::size_t> dataLines_;
  std::vector<Header> headers_;
  std::vector<Problem> problems_;
};

}  // namespace

CheckReport checkPair(const std::string& idxPath, const std::string& datPath) {
  ThesaurusFile indexFile(idxPath);
  ThesaurusFile dataFile(datPath);
  std::string index = indexFile.read();
  std::string data = dataFile.read();

  PairChecker checker(index, data);
  checker.run();
  std::vector<Problem>& problems = checker.problems();
  std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });

  CheckReport result;
  for (const Problem& problem : problems) {
    result.problems.push_back((problem.file == kIndex ? idxPath : datPath) + ":" + std::to_string(problem.line) +
                              ": " + problem.what);
  }
  result.summary =
      idxPath + " and " + datPath + ": " + plural(checker.entries(), "entry", "entries") + ", " +
      (problems.empty() ? std::string("no problems") : plural(problems.size(), "problem", "problems"));
  return result;
}

}  // namespace quorlex
