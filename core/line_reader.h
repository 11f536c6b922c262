// Reading thesaurus files line by line, each line taken as one fgets(buf, nc, stream)
// would take it and then stripped by the line-end rule (see strippedLength).
#ifndef QUORLEX_CORE_LINE_READER_H_
#define QUORLEX_CORE_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/wordvane.h"

namespace quorlex {

// Buffer limits: the index is read as lines of at most 199 bytes, the data file as lines
// of at most 16,382; longer lines continue as the next line.
constexpr int kIndexLineLimit = 200;
constexpr int kDataLineLimit = 16383;

struct LinePiece {
  const char* text;      // start of the line; not NUL-terminated
  std::size_t length;    // bytes up to the first NUL, less the stripped line end
  std::size_t consumed;  // bytes the read took: through the LF, or nc - 1 at most
};

// The line at the front of the `size` bytes at `data`.
// REQUIRES: size > 0 and nc > 1.
LinePiece takeLine(const char* data, std::size_t size, int nc);

// A line of the shape both files key their entries by: an index entry "word|offset"
// and a data entry's header "word|count".
struct KeyedLine {
  std::string_view key;   // every byte before the first '|'
  std::string_view rest;  // every byte after it
  int number;             // `rest` read as atoi reads it: the offset, or the count
};

// The line of `length` bytes at `text` split at its first '|'; false when it has none.
bool splitKeyedLine(const char* text, std::size_t length, KeyedLine* line);

// Reads the lines of a file from a byte position with positioned reads, so readers on
// one descriptor never disturb each other. Holds at most one line limit of bytes.
class FileLineReader {
 public:
  // `expected` is how many bytes the caller expects to read, when it knows: the first
  // read asks for that much (within the buffer), so that one read usually suffices.
  FileLineReader(int fd, std::uint64_t position, std::size_t expected = 0)
      : fd_(fd), filePosition_(position), firstRead_(expected) {}

  // Not copyable: `*text` handed out by readLine points into the reader.
  FileLineReader(const FileLineReader&) = delete;
  FileLineReader& operator=(const FileLineReader&) = delete;

  // The length of the next line, with `*text` at its first byte until the next call;
  // -1 at the end of the file or on a read error, leaving `*text` alone.
  // REQUIRES: 1 < nc <= kDataLineLimit.
  int readLine(int nc, const char** text);

  // Whether the file holds at least `n` more bytes after those read so far.
  bool holdsAtLeast(std::uint64_t n);

 private:
  // Reads until `want` bytes are buffered, an LF is buffered, or the file ends.
  void fill(std::size_t want);

  int fd_;
  std::uint64_t filePosition_;  // where the next pread starts
  std::size_t begin_ = 0;       // first unread byte in buffer_
  std::size_t end_ = 0;         // one past the last buffered byte
  std::size_t firstRead_;       // bytes the first read asks for; 0: the default
  bool exhausted_ = false;      // end of file or a read error seen
  char buffer_[kDataLineLimit + 1];
};

// A data entry's meaning line split as Lookup splits it: the bytes before the first '|'
// are the label, and every '|'-separated field after it a synonym. A line without a '|'
// has an empty label and is one synonym.
struct MeaningLine {
  std::string_view label;
  std::string_view synonyms;  // the fields, '|' between them
};

// The meaning line of `length` bytes at `text`.
MeaningLine splitMeaningLine(const char* text, std::size_t length);

// Moves the field at the front of `*fields` to `*field`, leaving what follows its '|' in
// `*fields`; false when no '|' follows, so that it was the last field.
inline bool takeField(std::string_view* fields, std::string_view* field) {
  std::size_t bar = fields->find('|');
  *field = fields->substr(0, bar);
  if (bar == std::string_view::npos) return false;
  fields->remove_prefix(bar + 1);
  return true;
}

// The number of fields in `fields`, the first `capacity` of them stored at `out`.
int splitFields(std::string_view fields, std::string_view* out, int capacity);

// Glosses are built in a 200-byte buffer: the label, a space, the first synonym and the
// NUL. True when those fit; otherwise the gloss is the first synonym alone.
constexpr bool glossFitsLabel(std::size_t labelLength, std::size_t firstLength) {
  return labelLength + firstLength < 199;
}

// Reads one entry of a thesaurus's data file as Lookup reads it, without copying any of
// it: the header "word|count" first, then on each call the next meaning line.
class EntryReader {
 public:
  // Reads the header of the entry at `place` in the index.
  // REQUIRES: 0 <= place < thesaurus.entryCount().
  EntryReader(const Wordvane& thesaurus, int place);

  // Not copyable: the lines handed out point into the reader.
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // The number of meanings the header declares; 0 when the entry is unreadable or
  // corrupt: its position cannot be sought, its header has no '|', or its count is not
  // positive or larger than the rest of the file could hold.
  int count() const { return count_; }

  // The next meaning line, valid until the next call; false when the file ended before
  // it, so that this meaning has no line.
  // REQUIRES: fewer than count() calls so far.
  bool next(MeaningLine* line);

 private:
  FileLineReader reader_;
  int count_ = 0;
};

}  // namespace quorlex

#endif  // QUORLEX_CORE_LINE_READER_H_
