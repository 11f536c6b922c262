/*
 * Writes and reads the senses file. SenseFileWriter gathers blocks, usage labels and records as
 * entries are added, and text() joins them once their sizes are known, since the offsets count
 * from the file's start. SenseFile does its checking of header, briefs and offsets in the
 * constructor, then keeps the offsets and briefs in memory: briefs() decodes records without
 * touching the file, while read() and total() fetch a block, or its first line, by its offset and
 * check it then. The const readers share only the descriptor and tables that stay unchanged after
 * opening.
 */
#include "service/sense_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "service/byte_loads.h"
#include "service/text_file.h"
#include "service/thesaurus.h"
#include "service/thesaurus_file.h"

namespace quorlex {

namespace {

constexpr std::string_view kFirstLine = "# quorlex senses 2";
// What the first line of every version starts with.
constexpr std::string_view kFormatName = "# quorlex senses ";
// Ten digits hold any 32-bit offset, the largest being 4294967295. The fixed width lets row i be
// found by multiplication.
constexpr std::size_t kOffsetDigits = 10;
constexpr std::size_t kOffsetLine = kOffsetDigits + 1;
// One start of every kEntriesPerStart entries' briefs is kept: walking from it to the
// others costs a few steps and saves the memory of a start each.
constexpr std::size_t kEntriesPerStart = 8;
// The longest header line the reader looks for; real ones are under 80 bytes.
constexpr std::size_t kHeaderReadSize = 256;

// Replaces byte for byte, so the length stays the same. Passing '|' as `bar` leaves bars as they
// are, which suits words, definitions and examples; usage labels pass '/', because a bar separates
// them.
std::string clean(std::string_view text, char bar) {
  std::string result(text);
  for (char& c : result) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == '|') c = bar;
  }
  return result;
}

std::string offsetLine(std::uint64_t offset) {
  std::string digits = std::to_string(offset);
  // 4096 becomes "0000004096" and an LF. The min keeps the subtraction from wrapping below zero.
  return std::string(kOffsetDigits - std::min(kOffsetDigits, digits.size()), '0') + digits + "\n";
}

// The offset a row of the table gives, its ten digits before an LF; false when it is
// damaged. Opening reads a row an entry, so the first eight digits are read at once:
// each pair of digits, then of pairs, then of fours made one number.
bool parseOffsetRow(const char* row, std::uint64_t* offset) {
  constexpr std::uint64_t kHighHalves = 0xf0 * kEachByte;
  std::uint64_t bytes = loadLittleEndian<8>(row);
  // A digit's byte is 0x30 to 0x39, so its high half is 3 both before and after adding 6: '9'
  // gives 0x3f, but ':' (0x3a) gives 0x40 and fails. The first test also rules out carries between
  // bytes in the second.
  bool whole = (bytes & kHighHalves) == 0x30 * kEachByte && ((bytes + 6 * kEachByte) & kHighHalves) == 0x30 * kEachByte;
  std::uint64_t value = bytes - 0x30 * kEachByte;
  // The first digit is in the lowest byte, so for "12" the low byte becomes 1 * 10 + 2 = 12. The
  // mask drops the bytes between the pairs, and the next two steps join the pairs by 100 and the
  // fours by 10000 in the same way.
  value = (value * 10 + (value >> 8)) & 0x00ff00ff00ff00ffu;
  value = (value * 100 + (value >> 16)) & 0x0000ffff0000ffffu;
  value = (value * 10000 + (value >> 32)) & 0xffffffffu;
  for (std::size_t k = 8; k < kOffsetDigits; ++k) {
    // A character below '0' wraps to a large unsigned value, so the one comparison catches bad
    // bytes on either side of the digits.
    auto digit = static_cast<unsigned char>(row[k] - '0');
    whole &= digit <= 9;
    value = value * 10 + digit;
  }
  *offset = value;
  return whole && row[kOffsetDigits] == '\n';
}

bool parseHex(std::string_view text, std::uint64_t* value) {
  if (text.size() != 16) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    // Only lower case is taken, as hex() writes it. With exactly 16 digits the shifts fill the 64
    // bits and lose none.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    result = result << 4 | static_cast<std::uint64_t>(digit);
  }
  *value = result;
  return true;
}

std::string hex(std::uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, so small values keep their leading zeros and the text has the 16 digits
  // parseHex demands.
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

void appendVarint(std::uint64_t value, std::string* out) {
  // 300 is written as the bytes 0xac 0x02: its low seven bits, 0x2c, with the high bit set, then
  // the remaining 2. Zero still takes one byte.
  for (; value >= 0x80; value >>= 7) out->push_back(static_cast<char>((value & 0x7f) | 0x80));
  out->push_back(static_cast<char>(value));
}

// Reads the varint at `*at` into `*value`, moving `*at` past it; false when it runs to
// `end` or holds more than 35 bits (the most a record's number needs).
bool readVarint(const char** at, const char* end, std::uint64_t* value) {
  std::uint64_t result = 0;
  // Stops after five bytes of seven bits. `*at` has moved even when the result is false, so a
  // caller cannot retry from it.
  for (int shift = 0; shift < 35 && *at < end; shift += 7) {
    auto byte = static_cast<unsigned char>(*(*at)++);
    result |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) {
      *value = result;
      return true;
    }
  }
  return false;
}

// The TAB-separated fields of a line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t tab = line.find('\t', start);
    // An empty line still gives one empty field, so the result is never empty; read() relies on
    // that when it takes the first field as the definition.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The next line of `text` from `*pos`, without its LF; false at the end or when the
// last line has no LF.
bool nextLine(std::string_view text, std::size_t* pos, std::string_view* line) {
  std::size_t lf = text.find('\n', *pos);
  if (lf == std::string_view::npos) return false;
  *line = text.substr(*pos, lf - *pos);
  *pos = lf + 1;
  return true;
}

// Reads a block: its head into `*total`, then `sense(count, usage, rest)` for each
// meaning line, `rest` its DEFINITION and EXAMPLE fields; false when the block is damaged,
// names another word or `sense` returns false.
template <typename Sense>
bool parseBlock(std::string_view block, std::string_view word, std::uint64_t* total, Sense sense) {
  std::size_t pos = 0;
  std::string_view line;
  if (!nextLine(block, &pos, &line)) return false;
  // WORD<TAB>TOTAL<TAB>M, split without a vector: a rewrite reads a block on each new word.
  std::size_t wordEnd = line.find('\t');
  std::size_t totalEnd = wordEnd == std::string_view::npos ? wordEnd : line.find('\t', wordEnd + 1);
  std::uint64_t meanings = 0;
  // The missing-TAB test comes first, so the substr calls below have real positions. A meaning
  // line takes at least its LF, so an M larger than the block's size cannot be true and is refused
  // before the loop.
  if (totalEnd == std::string_view::npos || line.substr(0, wordEnd) != word ||
      !parseDecimal(line.substr(wordEnd + 1, totalEnd - wordEnd - 1), total) ||
      !parseDecimal(line.substr(totalEnd + 1), &meanings) || meanings > block.size()) {
    return false;
  }
  for (std::uint64_t m = 0; m < meanings; ++m) {
    if (!nextLine(block, &pos, &line)) return false;
    std::size_t countEnd = line.find('\t');
    std::size_t usageEnd = countEnd == std::string_view::npos ? countEnd : line.find('\t', countEnd + 1);
    std::uint64_t count = 0;
    // Two TABs are required even when USAGE is empty: "5<TAB><TAB>text" gives count 5, an empty
    // usage and "text" as the rest.
    if (usageEnd == std::string_view::npos || !parseDecimal(line.substr(0, countEnd), &count) ||
        count > UINT32_MAX ||
        !sense(static_cast<std::uint32_t>(count), line.substr(countEnd + 1, usageEnd - countEnd - 1),
               line.substr(usageEnd + 1))) {
      return false;
    }
  }
  // Bytes left over after the M lines make the block damaged too.
  return pos == block.size();
}

[[noreturn]] void damaged(const std::string& path, const std::string& why) {
  throw ThesaurusError(ThesaurusError::Kind::kFormat, path, why);
}

}  // namespace

void WordsHash::add(std::string_view word) {
  // The cast matters for UTF-8 bytes of 0x80 and up: a signed char would be sign-extended and
  // change the upper bits of the hash.
  for (char c : word) value_ = (value_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  // The LF marks where a word ends, so that "ab", "c" and "a", "bc" feed different bytes to the
  // hash.
  value_ = (value_ ^ '\n') * 0x100000001b3ULL;
}

// Adds one entry to the blocks and to the briefs records together, so that both keep the same
// order and the same number of meaning lines. The offset is noted before the block is appended and
// counts from the first block, as the sizes of the sections before it are not yet settled.
void SenseFileWriter::add(const SenseEntry& entry) {
  hash_.add(entry.word);
  offsets_.push_back(blocks_.size());
  blocks_.append(clean(entry.word, '|'))
      .append("\t")
      .append(std::to_string(entry.total))
      .append("\t")
      .append(std::to_string(entry.senses.size()))
      .append("\n");
  std::string records;  // the entry's, after their size
  for (const SenseText& sense : entry.senses) {
    std::string usage;
    for (std::size_t k = 0; k < sense.usage.size(); ++k) {
      if (k > 0) usage.append("|");
      usage.append(clean(sense.usage[k], '/'));
    }
    // The low bit tells whether a place follows: count 3 is written as 7 with a usage and as 6
    // without. Widening first keeps the top bit of a count of 2^31 or more.
    appendVarint(std::uint64_t{sense.count} << 1 | (usage.empty() ? 0 : 1), &records);
    if (!usage.empty()) {
      // The map's size before insertion is the next free place, which equals the number of lines
      // in usageLines_. Appending the line only for a new usage keeps the two in step.
      auto [place, isNew] = usagePlaces_.try_emplace(usage, usagePlaces_.size());
      if (isNew) usageLines_.append(usage).append("\n");
      appendVarint(place->second, &records);
    }
    blocks_.append(std::to_string(sense.count)).append("\t").append(usage);
    blocks_.append("\t").append(clean(sense.definition, '|'));
    for (const std::string& example : sense.examples) blocks_.append("\t").append(clean(example, '|'));
    blocks_.append("\n");
  }
  // The size can be written only now, which is why the records were gathered apart. An entry
  // without meanings becomes the single byte 0.
  appendVarint(records.size(), &records_);
  records_.append(records);
}

std::string SenseFileWriter::text(std::uint64_t dataSize) const {
  std::string head(kFirstLine);
  head.append("\nentries ")
      .append(std::to_string(offsets_.size()))
      .append(" data ")
      .append(std::to_string(dataSize))
      .append(" words ")
      .append(hex(hash_.value()))
      .append(" briefs ")
      .append(std::to_string(usageLines_.size() + 1 + records_.size()))
      .append("\n");
  // The 1 is the empty line after the usages. With a head of 80 bytes, 50 of usages, 20 of records
  // and 2 entries, the blocks start at 80 + 50 + 1 + 20 + 22 = 173, and the first row is
  // "0000000173".
  std::uint64_t blocksStart = head.size() + usageLines_.size() + 1 + records_.size() + offsets_.size() * kOffsetLine;
  std::string text;
  text.reserve(blocksStart + blocks_.size());
  text.append(head).append(usageLines_).append("\n").append(records_);
  for (std::uint64_t offset : offsets_) text.append(offsetLine(blocksStart + offset));
  text.append(blocks_);
  return text;
}

SenseFile::SenseFile(const std::string& path, std::size_t entryCount, const WordAt& wordAt,
                     std::uint64_t dataSize)
    : path_(path) {
  fd_ = openRegularFile(path);
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    // Saved before close(), which may set errno itself.
    int error = errno;
    close(fd_);
    throw ThesaurusError(ThesaurusError::Kind::kSystem, path, std::strerror(error));
  }
  // The descriptor is closed by the destructor from here on, which runs only once the
  // constructor has finished: a refusal closes it itself.
  try {
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    std::string head;
    if (!readAt(0, kHeaderReadSize, &head)) damaged(path, std::strerror(errno));
    std::size_t pos = 0;
    std::string_view first;
    std::string_view second;
    // When no LF is found `first` stays empty, so the version test below fails and the general
    // message is given.
    if (!nextLine(head, &pos, &first) || first != kFirstLine) {
      if (first.substr(0, kFormatName.size()) == kFormatName) {
        damaged(path, "a senses file of another version (\"" + std::string(first) + "\", where this quorlex reads \"" +
                          std::string(kFirstLine) + "\"): make it anew with `quorlex wordnet WNDIR -o PREFIX`");
      }
      damaged(path, "not a senses file (its first line is not \"" + std::string(kFirstLine) + "\")");
    }
    std::uint64_t entries = 0;
    std::uint64_t data = 0;
    std::uint64_t hash = 0;
    std::uint64_t briefsSize = 0;
    std::vector<std::string_view> fields;
    if (nextLine(head, &pos, &second)) {
      // Splits at single spaces; two in a row make an empty field, which upsets the count of eight
      // and refuses the line.
      for (std::size_t start = 0; start <= second.size();) {
        std::size_t space = std::min(second.find(' ', start), second.size());
        fields.push_back(second.substr(start, space - start));
        start = space + 1;
      }
    }
    // The count of fields is tested first, so that the indexes after it exist.
    if (fields.size() != 8 || fields[0] != "entries" || !parseDecimal(fields[1], &entries) || fields[2] != "data" ||
        !parseDecimal(fields[3], &data) || fields[4] != "words" || !parseHex(fields[5], &hash) ||
        fields[6] != "briefs" || !parseDecimal(fields[7], &briefsSize)) {
      damaged(path, "its second line is not \"entries N data BYTES words HASH briefs SIZE\"");
    }
    if (entries != entryCount) {
      damaged(path, "made for a thesaurus of " + std::to_string(entries) + " entries, not " +
                        std::to_string(entryCount));
    }
    if (data != dataSize) {
      damaged(path, "made for a data file of " + std::to_string(data) + " bytes, not " + std::to_string(dataSize));
    }
    // The costliest of the matching checks, over every word of the index, so it follows the two
    // that only compare numbers.
    WordsHash words;
    for (std::size_t i = 0; i < entryCount; ++i) words.add(wordAt(i));
    if (words.value() != hash) damaged(path, "made for a thesaurus of other words");
    // Must come before readBriefs and the offset table, which both narrow positions to 32 bits.
    if (fileSize_ > UINT32_MAX) damaged(path, "4 GiB or more, larger than a senses file may be");
    readBriefs(pos, briefsSize, entryCount);

    // The offsets, checked once here so that a read never follows a damaged one, and
    // held, so that a read takes one pread, not two.
    std::uint64_t tableStart = pos + briefsSize;
    std::uint64_t blocksStart = tableStart + entryCount * kOffsetLine;
    blockStarts_.reserve(entryCount);
    std::uint64_t previous = blocksStart;
    constexpr std::size_t kRowsPerRead = 4096;
    std::string rows;
    for (std::size_t i = 0; i < entryCount; i += kRowsPerRead) {
      std::size_t count = std::min(kRowsPerRead, entryCount - i);
      if (!readAt(tableStart + i * kOffsetLine, count * kOffsetLine, &rows) || rows.size() != count * kOffsetLine) {
        damaged(path, "the file ends inside its offsets");
      }
      for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t offset = 0;
        bool isFirst = i + k == 0;
        // The first block must start right after the table and each later one past the one before,
        // all inside the file. So no block is empty, and blockOf can take the next start as a
        // block's end.
        if (!parseOffsetRow(rows.data() + k * kOffsetLine, &offset) ||
            (isFirst ? offset != blocksStart : offset <= previous) || offset >= fileSize_) {
          damaged(path, "offset " + std::to_string(i + k + 1) + " is damaged");
        }
        previous = offset;
        blockStarts_.push_back(static_cast<std::uint32_t>(offset));
      }
    }
  } catch (...) {
    close(fd_);
    throw;
  }
}

void SenseFile::readBriefs(std::uint64_t offset, std::uint64_t size, std::size_t entryCount) {
  std::string section;
  // Comparing with what remains of the file, rather than adding offset and size, keeps a huge size
  // in the header from overflowing. A short read is caught by the last test.
  if (size > fileSize_ - offset || !readAt(offset, static_cast<std::size_t>(size), &section) ||
      section.size() != size) {
    damaged(path_, "the file ends inside its briefs");
  }
  std::size_t pos = 0;
  for (std::string_view line;;) {
    if (!nextLine(section, &pos, &line)) damaged(path_, "its briefs' usage labels have no end (an empty line)");
    if (line.empty()) break;
    usages_.emplace_back(line);
  }
  // Each record is checked here, so that briefs() reads them without a check.
  briefStarts_.reserve(entryCount / kEntriesPerStart + 1);
  const char* at = section.data() + pos;
  const char* end = section.data() + section.size();
  for (std::size_t i = 0; i < entryCount; ++i) {
    // Kept as a distance from the section's start, not a pointer, so it still holds after the
    // string is moved into records_.
    if (i % kEntriesPerStart == 0) briefStarts_.push_back(static_cast<std::uint32_t>(at - section.data()));
    // Most entries are two bytes: the size 1 of one meaning line, of a COUNT under 64 and
    // no USAGE.
    if (end - at >= 2 && at[0] == 1 && (static_cast<unsigned char>(at[1]) & 0x81) == 0) {
      at += 2;
      continue;
    }
    std::uint64_t bytes = 0;
    bool whole = readVarint(&at, end, &bytes) && bytes <= static_cast<std::uint64_t>(end - at);
    const char* entryEnd = whole ? at + bytes : at;
    // The numbers are read against entryEnd, not the section's end, so that none can run into the
    // next entry's record. When the size itself was bad, entryEnd equals `at` and the loop is
    // skipped.
    while (whole && at < entryEnd) {
      std::uint64_t head = 0;
      std::uint64_t place = 0;
      whole = readVarint(&at, entryEnd, &head) && head >> 1 <= UINT32_MAX &&
              ((head & 1) == 0 || (readVarint(&at, entryEnd, &place) && place < usages_.size()));
    }
    if (!whole) damaged(path_, "the briefs of entry " + std::to_string(i + 1) + " are damaged");
  }
  if (at != end) damaged(path_, "its briefs run on past its " + std::to_string(entryCount) + " entries");
  records_ = std::move(section);
}

SenseFile::~SenseFile() {
  // A moved-from file holds -1 and has nothing to close.
  if (fd_ >= 0) close(fd_);
}

// Leaves -1 in `other`, so that the descriptor has one owner and is closed once. The usage strings
// change owner without being copied, so views that briefs() gave from `other` now depend on this
// object.
SenseFile::SenseFile(SenseFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      blockStarts_(std::move(other.blockStarts_)),
      fileSize_(other.fileSize_),
      usages_(std::move(other.usages_)),
      records_(std::move(other.records_)),
      briefStarts_(std::move(other.briefStarts_)) {}

SenseFile& SenseFile::operator=(SenseFile&& other) noexcept {
  // Without this test, assigning a file to itself would close its own descriptor. The usages held
  // before are dropped, which ends the views briefs() gave of them.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    blockStarts_ = std::move(other.blockStarts_);
    fileSize_ = other.fileSize_;
    usages_ = std::move(other.usages_);
    records_ = std::move(other.records_);
    briefStarts_ = std::move(other.briefStarts_);
  }
  return *this;
}

// A short read at the file's end still returns true, with `text` cut to what came; callers that
// need all of it compare the size.
bool SenseFile::readAt(std::uint64_t offset, std::size_t size, std::string* text) const {
  text->resize(size);
  std::size_t done = 0;
  if (!readInto(offset, size, text->data(), &done)) return false;
  text->resize(done);
  return true;
}

bool SenseFile::readInto(std::uint64_t offset, std::size_t size, char* out, std::size_t* done) const {
  *done = 0;
  while (*done < size) {
    // pread takes its own offset and leaves the descriptor's position alone, so threads can share
    // fd_. It may return fewer bytes than asked, hence the loop; a signal's interruption is
    // retried, and 0 means the file's end.
    ssize_t got = pread(fd_, out + *done, size - *done, static_cast<off_t>(offset + *done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    *done += static_cast<std::size_t>(got);
  }
  return true;
}

bool SenseFile::blockOf(std::size_t i, std::uint64_t* start, std::uint64_t* end) const {
  if (i >= blockStarts_.size()) return false;
  *start = blockStarts_[i];
  *end = i + 1 < blockStarts_.size() ? blockStarts_[i + 1] : fileSize_;
  return true;
}

bool SenseFile::readBlock(std::size_t i, BlockBuffer* buffer, std::string_view* block) const {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (!blockOf(i, &start, &end)) return false;
  auto size = static_cast<std::size_t>(end - start);
  char* out = buffer->small;
  if (size > sizeof buffer->small) {
    buffer->large.resize(size);
    out = buffer->large.data();
  }
  std::size_t done = 0;
  // Fewer bytes than the offsets promise, as when the file was cut short after opening, count as a
  // failure. The view points into `buffer`, which must outlive it.
  if (!readInto(start, size, out, &done) || done != size) return false;
  *block = std::string_view(out, size);
  return true;
}

bool SenseFile::read(std::size_t i, std::string_view word, SenseEntry* entry) const {
  *entry = SenseEntry();
  BlockBuffer buffer;
  std::string_view block;
  if (!readBlock(i, &buffer, &block)) return false;
  // The callback copies all text into `entry`, because the block's view ends with the local
  // buffer. Should a later line prove damaged, the meanings already added are cleared below.
  bool parsed = parseBlock(block, word, &entry->total, [entry](std::uint32_t count, std::string_view usage,
                                                              std::string_view rest) {
    SenseText& sense = entry->senses.emplace_back();
    sense.count = count;
    // "slang|trade name" gives two labels, and an empty usage none. For the last label `bar` is
    // npos, which as a length takes the rest.
    for (std::size_t start = 0; !usage.empty();) {
      std::size_t bar = usage.find('|', start);
      sense.usage.emplace_back(usage.substr(start, bar == std::string_view::npos ? bar : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    std::vector<std::string_view> texts = fieldsOf(rest);
    sense.definition = std::string(texts[0]);
    sense.examples.assign(texts.begin() + 1, texts.end());
    return true;
  });
  if (parsed) {
    entry->word = std::string(word);
    return true;
  }
  *entry = SenseEntry();
  return false;
}

bool SenseFile::briefs(std::size_t i, std::vector<SenseBrief>* briefs) const {
  briefs->clear();
  if (i >= blockStarts_.size()) return false;
  // For entry 13 the start kept is number 1, that of entry 8, and the loop below passes over five
  // records.
  const char* at = records_.data() + briefStarts_[i / kEntriesPerStart];
  const char* end = records_.data() + records_.size();
  // Checked at opening: every varint is whole, every place in usages_. The entries
  // before i since the start kept are passed over.
  std::uint64_t bytes = 0;
  for (std::size_t passed = i % kEntriesPerStart; passed > 0; --passed) {
    readVarint(&at, end, &bytes);
    at += bytes;
  }
  readVarint(&at, end, &bytes);
  for (const char* entryEnd = at + bytes; at < entryEnd;) {
    std::uint64_t head = 0;
    std::uint64_t place = 0;
    readVarint(&at, entryEnd, &head);
    bool hasUsage = (head & 1) != 0;
    if (hasUsage) readVarint(&at, entryEnd, &place);
    // Undoes the writer's packing: 7 gives count 3 with a usage. The view refers to the string in
    // usages_, so no text is copied.
    briefs->push_back(SenseBrief{static_cast<std::uint32_t>(head >> 1),
                                 hasUsage ? std::string_view(usages_[place]) : std::string_view()});
  }
  return true;
}

std::uint64_t SenseFile::total(std::size_t i, std::string_view word) const {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (!blockOf(i, &start, &end)) return 0;
  // WORD, TOTAL and M, two tabs and the LF: each number has at most 20 digits.
  std::size_t longest = word.size() + 2 * 20 + 3;
  std::string head;
  if (!readAt(start, static_cast<std::size_t>(std::min<std::uint64_t>(end - start, longest)), &head)) return 0;
  std::size_t pos = 0;
  std::string_view line;
  if (!nextLine(head, &pos, &line)) return 0;
  std::vector<std::string_view> fields = fieldsOf(line);
  std::uint64_t total = 0;
  std::uint64_t meanings = 0;
  // A caller cannot tell a failure from a word whose TOTAL is 0, as both return 0.
  if (fields.size() != 3 || fields[0] != word || !parseDecimal(fields[1], &total) ||
      !parseDecimal(fields[2], &meanings)) {
    return 0;
  }
  return total;
}

}  // namespace quorlex
