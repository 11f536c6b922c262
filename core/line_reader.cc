#include "core/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/str_util.h"

namespace quorlex {

namespace {
// Without a hint, most entries fit in one small read; a longer one continues in larger reads.
constexpr std::size_t kFirstRead = 2048;

// Entries usually lie in the data file in index order, so the next entry's position
// tells how far the one at `place` reaches; 0 when it does not.
std::size_t expectedLength(const Wordvane& thesaurus, int place) {
  std::uint32_t position = thesaurus.entryOffset(place);
  if (place + 1 < thesaurus.entryCount() && thesaurus.entryOffset(place + 1) > position) {
    return thesaurus.entryOffset(place + 1) - position;
  }
  return 0;
}

// The bytes a read of at most `nc - 1` of the `size` at `data` takes: through the first
// LF, `lf`, or all it may when there is none.
std::size_t consumedBy(const char* data, std::size_t size, int nc, const void* lf) {
  std::size_t limit = static_cast<std::size_t>(nc - 1) < size ? static_cast<std::size_t>(nc - 1) : size;
  return lf == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(lf) - data + 1);
}

// The first LF among the bytes such a read may take.
const void* lineEnd(const char* data, std::size_t size, int nc) {
  return std::memchr(data, '\n', static_cast<std::size_t>(nc - 1) < size ? static_cast<std::size_t>(nc - 1) : size);
}

// The line a read that took `consumed` bytes at `data` gives.
LinePiece pieceOf(const char* data, std::size_t consumed) {
  const void* nul = std::memchr(data, '\0', consumed);
  std::size_t n = nul == nullptr ? consumed : static_cast<const char*>(nul) - data;
  return LinePiece{data, strippedLength(data, n), consumed};
}
}  // namespace

LinePiece takeLine(const char* data, std::size_t size, int nc) {
  return pieceOf(data, consumedBy(data, size, nc, lineEnd(data, size, nc)));
}

bool splitKeyedLine(const char* text, std::size_t length, KeyedLine* line) {
  const void* bar = std::memchr(text, '|', length);
  if (bar == nullptr) return false;
  const char* rest = static_cast<const char*>(bar) + 1;
  const char* end = text + length;
  line->key = std::string_view(text, static_cast<std::size_t>(rest - 1 - text));
  line->rest = std::string_view(rest, static_cast<std::size_t>(end - rest));
  line->number = parseAtoi(rest, end);
  return true;
}

void FileLineReader::fill(std::size_t want) {
  if (begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!exhausted_ && end_ < want) {
    std::size_t ask = sizeof buffer_ - end_;
    if (end_ == 0) {
      std::size_t first = firstRead_ == 0 ? kFirstRead : firstRead_;
      if (ask > first) ask = first;
    }
    ssize_t got = pread(fd_, buffer_ + end_, ask, static_cast<off_t>(filePosition_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      exhausted_ = true;
      break;
    }
    bool sawLineEnd = std::memchr(buffer_ + end_, '\n', static_cast<std::size_t>(got)) != nullptr;
    end_ += static_cast<std::size_t>(got);
    filePosition_ += static_cast<std::uint64_t>(got);
    if (sawLineEnd) break;
  }
}

int FileLineReader::readLine(int nc, const char** text) {
  std::size_t want = static_cast<std::size_t>(nc - 1);
  // The LF that ends the line is looked for once, and again only among more bytes read.
  const void* lf = lineEnd(buffer_ + begin_, end_ - begin_, nc);
  if (lf == nullptr && end_ - begin_ < want && !exhausted_) {
    fill(want);
    lf = lineEnd(buffer_ + begin_, end_ - begin_, nc);
  }
  if (end_ == begin_) return -1;
  LinePiece piece = pieceOf(buffer_ + begin_, consumedBy(buffer_ + begin_, end_ - begin_, nc, lf));
  begin_ += piece.consumed;
  *text = piece.text;
  return static_cast<int>(piece.length);
}

bool FileLineReader::holdsAtLeast(std::uint64_t n) {
  std::uint64_t buffered = end_ - begin_;
  if (buffered >= n) return true;
  if (exhausted_) return false;
  struct stat st;
  if (fstat(fd_, &st) != 0 || st.st_size < 0) return false;
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  return size >= filePosition_ && size - filePosition_ >= n - buffered;
}

MeaningLine splitMeaningLine(const char* text, std::size_t length) {
  std::string_view line(text, length);
  std::size_t bar = line.find('|');
  if (bar == std::string_view::npos) return MeaningLine{line.substr(0, 0), line};
  return MeaningLine{line.substr(0, bar), line.substr(bar + 1)};
}

int splitFields(std::string_view fields, std::string_view* out, int capacity) {
  int count = 0;
  std::string_view field;
  bool more = true;
  while (more) {
    more = takeField(&fields, &field);
    if (count < capacity) out[count] = field;
    ++count;
  }
  return count;
}

EntryReader::EntryReader(const Wordvane& thesaurus, int place)
    : reader_(fileno(thesaurus.pdfile), thesaurus.entryOffset(place), expectedLength(thesaurus, place)) {
  // The data file is addressed by signed 32-bit positions: 2^31 and beyond cannot be sought.
  if (thesaurus.entryOffset(place) > static_cast<std::uint32_t>(INT32_MAX)) return;
  const char* line = nullptr;
  int length = reader_.readLine(kDataLineLimit, &line);
  if (length < 0) return;
  KeyedLine header;
  if (!splitKeyedLine(line, static_cast<std::size_t>(length), &header)) return;
  // Every meaning line takes at least one byte, so a count the rest of the file cannot
  // hold marks a corrupt entry, not a reason to allocate.
  if (header.number <= 0 || !reader_.holdsAtLeast(static_cast<std::uint64_t>(header.number))) return;
  count_ = header.number;
}

bool EntryReader::next(MeaningLine* line) {
  const char* text = nullptr;
  int length = reader_.readLine(kDataLineLimit, &text);
  if (length < 0) return false;
  *line = splitMeaningLine(text, static_cast<std::size_t>(length));
  return true;
}

}  // namespace quorlex
