/*
 * Opens the files of a thesaurus pair and refuses, by throwing, those that do not read as a
 * thesaurus. A ThesaurusFile takes its descriptor from openRegularFile and keeps it until
 * destroyed; the checks and read() work on that descriptor, never on the path, which serves only
 * for messages. The index is checked from its open file alone, while the data file is checked
 * against a loaded Wordvane, so the index has to be checked and loaded first. Both checks test the
 * first line in the same way and report through refuse().
 */
#include "service/thesaurus_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/line_reader.h"
#include "core/wordvane.h"
#include "runtime/charset.h"
#include "service/text_file.h"
#include "service/thesaurus.h"

namespace quorlex {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Entry lines of the index read at opening, and entries of the data file looked at:
// enough to tell a thesaurus from another file, few enough that opening stays cheap.
constexpr int kIndexLinesRead = 8;
constexpr int kDataEntriesRead = 5;

// A line of a file in a message: its start, with bytes that would not print escaped,
// so that random bytes or a long line cannot garble the report.
std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  std::size_t at = 0;
  while (at < text.size() && at < kShown) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + at);
    wchar_t ignored;
    // A length of 0 or less, for bytes that do not decode, sends this one byte to be escaped
    // below, so each turn of the loop advances.
    int length = *p >= 0x80 ? decodeUtf8(p, text.size() - at, &ignored) : 1;
    // Quotes and backslashes are escaped too (a quote becomes \x22), so that the closing quote and
    // the escapes stay unambiguous.
    if (*p >= 0x20 && *p != 0x7F && *p != '"' && *p != '\\' && length > 0) {
      out.append(text.data() + at, static_cast<std::size_t>(length));
      at += static_cast<std::size_t>(length);
      continue;
    }
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[*p >> 4];
    out += kHex[*p & 0xF];
    ++at;
  }
  // `at` counts bytes of the text, not of the output: 40 control bytes show as 160 characters, and
  // dots follow only when some text is left.
  return out + (at < text.size() ? "...\"" : "\"");
}

// A character-set name as a first line holds one, known to iconv or not.
bool namesCharset(std::string_view firstLine) {
  std::string name = charsetOf(firstLine);
  if (name.empty()) return false;
  for (char c : name) {
    // A byte from 0x80 up fails either way: below ' ' where char is signed, above '~' where it is
    // not. Blanks around the name are gone by now, so one found here is inside it.
    if (c <= ' ' || c > '~' || c == '|') return false;
  }
  return true;
}

// Never returns, so the checks may go on after a call as if its condition were false: no negative
// length reaches a cast to size_t.
[[noreturn]] void refuse(const ThesaurusFile& file, const char* what, const std::string& why) {
  throw ThesaurusError(ThesaurusError::Kind::kFormat, file.path(), std::string("not a thesaurus ") + what + ": " + why);
}

}  // namespace

int openRegularFile(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throwFileError(path, errno);
  struct stat st;
  // errno is saved here because close() below may change it.
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0 && S_ISREG(st.st_mode)) return fd;
  close(fd);
  if (error != 0) throwFileError(path, error);
  // A folder opens for reading without an error, so it has to be told apart here.
  if (S_ISDIR(st.st_mode)) throwFileError(path, EISDIR);
  const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a special file";
  throw ThesaurusError(ThesaurusError::Kind::kFormat, path,
                       std::string("not a thesaurus file: it is ") + kind + ", not a regular file");
}

// path_ is declared before fd_ and so is set first: the file is opened by the member, not by the
// parameter already moved from.
ThesaurusFile::ThesaurusFile(std::string path)
    : path_(std::move(path)), fd_(openRegularFile(path_)) {}

ThesaurusFile::~ThesaurusFile() { close(fd_); }

// Linux resolves this name through the calling process's own descriptors, so it means nothing when
// handed to another process.
std::string ThesaurusFile::reopenPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::string ThesaurusFile::read() const {
  std::string contents;
  struct stat st;
  // The size only spares reallocations; the loop reads until pread returns 0, whatever fstat said.
  if (fstat(fd_, &st) == 0 && st.st_size > 0) contents.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[1 << 16];
  for (off_t position = 0;;) {
    // pread leaves the descriptor's own position alone, so a second call again reads from the
    // start.
    ssize_t got = pread(fd_, chunk, sizeof chunk, position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError(path_, errno);
    if (got == 0) break;
    contents.append(chunk, static_cast<std::size_t>(got));
    position += got;
  }
  return contents;
}

std::string charsetOf(std::string_view firstLine) {
  // The mark goes before the blanks: a mark, a space, "UTF-8" and a carriage return give "UTF-8".
  // A line of blanks gives an empty name.
  if (firstLine.substr(0, kByteOrderMark.size()) == kByteOrderMark) firstLine.remove_prefix(kByteOrderMark.size());
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
  while (!firstLine.empty() && blank(firstLine.front())) firstLine.remove_prefix(1);
  while (!firstLine.empty() && blank(firstLine.back())) firstLine.remove_suffix(1);
  return std::string(firstLine);
}

// " 12 " passes; "", "-3", "1 2" and "12\r" do not. The number of digits is not limited, so a
// caller that converts the text has to allow for overflow.
bool isDecimal(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void checkIndexFormat(const ThesaurusFile& index) {
  const char* kWhat = "index";
  FileLineReader reader(index.fd(), 0);
  const char* text = nullptr;
  int length = reader.readLine(kIndexLineLimit, &text);
  if (length < 0) refuse(index, kWhat, "the file is empty");
  std::string_view line(text, static_cast<std::size_t>(length));
  if (!namesCharset(line)) refuse(index, kWhat, "its first line, " + shown(line) + ", names no character set");

  length = reader.readLine(kIndexLineLimit, &text);
  if (length < 0) refuse(index, kWhat, "it ends before its count line (line 2)");
  line = std::string_view(text, static_cast<std::size_t>(length));
  if (!isDecimal(line)) {
    std::size_t sign = line.find_first_not_of(" \t");
    // This only picks a clearer message: "-5" is refused either way.
    if (sign != std::string_view::npos && line[sign] == '-' && isDecimal(line.substr(sign + 1))) {
      refuse(index, kWhat, "it declares a negative count of entries");
    }
    refuse(index, kWhat, "its line 2, " + shown(line) + ", is not a count of entries");
  }
  // strtoll stops at the blanks isDecimal allows after the digits.
  long long declared = std::strtoll(std::string(line).c_str(), nullptr, 10);
  // Digits too many for a long long make strtoll return its maximum, which this test refuses as
  // well.
  if (declared > INT_MAX) refuse(index, kWhat, "it declares more entries (" + std::string(line) + ") than it can hold");

  for (int number = 3; number < 3 + std::min<long long>(declared, kIndexLinesRead); ++number) {
    length = reader.readLine(kIndexLineLimit, &text);
    // An empty line ends the index.
    if (length <= 0) {
      // Only a missing first entry is refused; an index that ends after fewer entries than it
      // declares passes.
      if (number == 3) {
        refuse(index, kWhat, "it declares " + std::to_string(declared) + (declared == 1 ? " entry" : " entries") +
                                 " but holds none");
      }
      break;
    }
    line = std::string_view(text, static_cast<std::size_t>(length));
    KeyedLine entry;
    if (!splitKeyedLine(text, line.size(), &entry) || !isDecimal(entry.rest)) {
      refuse(index, kWhat, "its line " + std::to_string(number) + ", " + shown(line) + ", is not an entry \"word|offset\"");
    }
  }
}

void checkDataFormat(const ThesaurusFile& data, const Wordvane& index) {
  const char* kWhat = "data file";
  const char* text = nullptr;
  FileLineReader reader(data.fd(), 0);
  int length = reader.readLine(kDataLineLimit, &text);
  if (length < 0) refuse(data, kWhat, "the file is empty");
  std::string_view line(text, static_cast<std::size_t>(length));
  if (!namesCharset(line)) refuse(data, kWhat, "its first line, " + shown(line) + ", names no character set");

  const int entries = index.entryCount();
  int previous = -1;
  for (int k = 0; k < kDataEntriesRead && entries > 0; ++k) {
    // Spreads the samples from the first entry to the last: 101 entries give 0, 25, 50, 75 and
    // 100. The product is taken as a long long, since an int could overflow.
    int i = static_cast<int>(static_cast<long long>(entries - 1) * k / (kDataEntriesRead - 1));
    // Places never decrease, so comparing with the last one is enough to skip repeats: 3 entries
    // give 0, 0, 1, 1, 2, and three are read.
    if (i == previous) continue;
    previous = i;
    std::string_view word = index.entryWord(i);
    std::uint32_t offset = index.entryOffset(i);
    std::string where = "the index puts " + shown(word) + " at byte " + std::to_string(offset);
    FileLineReader entry(data.fd(), offset);
    length = entry.readLine(kDataLineLimit, &text);
    if (length < 0) {
      struct stat st;
      // The size is an extra: if fstat fails, the refusal goes out without it.
      std::string size = fstat(data.fd(), &st) == 0 ? " (" + std::to_string(st.st_size) + " bytes)" : "";
      refuse(data, kWhat, where + ", past its end" + size);
    }
    line = std::string_view(text, static_cast<std::size_t>(length));
    KeyedLine header;
    // The key must equal the index's word byte for byte, so an offset into the middle of a line is
    // caught. The count need only be decimal; it is not compared with the lines that follow.
    if (!splitKeyedLine(text, line.size(), &header) || header.key != word || !isDecimal(header.rest)) {
      std::string expected(word);
      refuse(data, kWhat, where + ", where it reads " + shown(line) + ", not the header " +
                              shown(expected + "|COUNT") + " of that entry");
    }
  }
}

}  // namespace quorlex
