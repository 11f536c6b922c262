#include "core/index_parser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/heap.h"
#include "core/line_reader.h"
#include "core/str_util.h"

namespace quorlex {

namespace {

// The index is read in chunks that stay in the processor's cache while they are parsed.
constexpr std::size_t kChunk = 256 * 1024;

// The quick path reads up to 64 bytes at a line's start and eight at its digits, and
// copies what it read to the words: all may reach up to kSlack bytes past what they need.
constexpr std::size_t kSlack = 80;

#if defined(__SSE2__)
// Bit k set where byte k of the 32 bytes held in `low` and `high` equals `c`.
std::uint32_t matches(__m128i low, __m128i high, char c) {
  const __m128i pattern = _mm_set1_epi8(c);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, pattern))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, pattern))) << 16;
}

// Bit k set where byte k of the 32 bytes equals `a` or `b`.
std::uint32_t matchesEither(__m128i low, __m128i high, char a, char b) {
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  return static_cast<std::uint32_t>(
             _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, first), _mm_cmpeq_epi8(low, second)))) |
         static_cast<std::uint32_t>(
             _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(high, first), _mm_cmpeq_epi8(high, second))))
             << 16;
}
#endif

// The value of the `count` decimal digits at `p`, or false when one of them is not a digit.
// REQUIRES: 0 < count <= 8, eight bytes readable at `p`, a little-endian machine.
bool digitsValue(const char* p, std::size_t count, std::uint64_t* value) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  // The digits move to the high bytes; zeros come in below them as leading zeros.
  std::size_t unused = 8 * (8 - count);
  v <<= unused;
  // A byte is a digit when its high nibble is 3 and its low nibble plus 6 stays below 16.
  std::uint64_t other = (((v & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030) |
                         (((v & 0x0F0F0F0F0F0F0F0F) + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0)) &
                        (~std::uint64_t{0} << unused);
  if (other != 0) return false;
  // Pairs, then quads, then all eight digits combine.
  std::uint64_t d = v & 0x0F0F0F0F0F0F0F0F;
  d = (d * (10 * 256 + 1)) >> 8;
  d = ((d & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
  d = ((d & 0x0000FFFF0000FFFF) * (10000 * 4294967296ULL + 1)) >> 32;
  *value = d;
  return true;
}

// The index text, a chunk at a time, with kSlack zero bytes after what is buffered.
class IndexText {
 public:
  explicit IndexText(int fd) : fd_(fd) {}
  ~IndexText() { std::free(buffer_); }
  IndexText(const IndexText&) = delete;
  IndexText& operator=(const IndexText&) = delete;

  bool allocate() {
    buffer_ = static_cast<char*>(heap::allocate(kChunk + kSlack));
    return buffer_ != nullptr;
  }

  // Buffers at least `want` bytes unless the text ends first; false on a read error.
  bool fill(std::size_t want) {
    if (end_ - begin_ >= want || ended_) return true;
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < want && !ended_) {
      ssize_t got = read(fd_, buffer_ + end_, kChunk - end_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) ended_ = true;
      end_ += static_cast<std::size_t>(got);
    }
    std::memset(buffer_ + end_, 0, kSlack);
    return true;
  }

  const char* data() const { return buffer_ + begin_; }
  std::size_t available() const { return end_ - begin_; }
  void consume(std::size_t n) { begin_ += n; }

  // The next line as the line reader takes it; false at the end of the text.
  // REQUIRES: fill(kIndexLineLimit - 1) since the last consume.
  bool takeLine(LinePiece* line) {
    if (available() == 0) return false;
    *line = quorlex::takeLine(data(), available(), kIndexLineLimit);
    consume(line->consumed);
    return true;
  }

 private:
  int fd_;
  char* buffer_ = nullptr;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// The line at `s` when it has the shape nearly every index line has: "word|digits" and
// LF or CR LF, all within 64 bytes. Sets the word's length, the offset and the bytes the
// line takes, and leaves the line's first 32 or 64 bytes at `copy`, which holds the word
// when the line is plain; false for any other line, which the general reader then takes.
//
// The line's end is found straight from one look at its bytes, not from the parse of the
// word and digits, so that the next line can start before this one is parsed.
bool quickEntry(const char* s, char* copy, std::size_t* wordLength, std::uint32_t* offset,
                std::size_t* consumed) {
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 16), high);
  std::uint64_t lineEnds = matches(low, high, '\n');
  std::uint64_t stops = matchesEither(low, high, '|', '\0');
  if (lineEnds == 0) {
    // One line in thirty or so is longer: its next 32 bytes too.
    const __m128i low2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i high2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 32), low2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 48), high2);
    lineEnds = std::uint64_t{matches(low2, high2, '\n')} << 32;
    if (lineEnds == 0) return false;
    stops |= std::uint64_t{matchesEither(low2, high2, '|', '\0')} << 32;
  }
  std::size_t lineEnd = static_cast<std::size_t>(__builtin_ctzll(lineEnds));
  if (stops == 0) return false;
  std::size_t bar = static_cast<std::size_t>(__builtin_ctzll(stops));
  if (bar >= lineEnd || s[bar] != '|') return false;
  std::size_t digitsEnd = s[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
  std::size_t count = digitsEnd - bar - 1;
  std::uint64_t value = 0;
  if (count > 8 || (count > 0 && !digitsValue(s + bar + 1, count, &value))) return false;
  *wordLength = bar;
  *offset = static_cast<std::uint32_t>(value);
  *consumed = lineEnd + 1;
  return true;
#else
  (void)s, (void)copy, (void)wordLength, (void)offset, (void)consumed;
  return false;
#endif
}

// The words, one after another with their NULs, and beside them the tables of where each
// word starts and which data-file position it names. The words' block is planned at the
// file's size, so it seldom moves; when it does, the word pointers move with it.
class IndexBuilder {
 public:
  // Room for `wordBytes` bytes of words and `entries` entries up front, so that a typical
  // index never grows its blocks; pages never written cost nothing.
  IndexBuilder(std::size_t wordBytes, std::size_t entries) : wordCapacity_(wordBytes), entryCapacity_(entries) {}
  ~IndexBuilder() {
    std::free(words_);
    std::free(list_);
    std::free(offsets_);
  }
  IndexBuilder(const IndexBuilder&) = delete;
  IndexBuilder& operator=(const IndexBuilder&) = delete;

  std::size_t count() const { return count_; }

  // Makes room for `wordBytes` more bytes of words and at least one more entry.
  bool reserve(std::size_t wordBytes) {
    if (words_ == nullptr || wordCapacity_ - wordBytes_ < wordBytes + 1) {
      std::uintptr_t from = reinterpret_cast<std::uintptr_t>(words_);
      if (!grow(&words_, &wordCapacity_, wordBytes_ + wordBytes + 1, 1, kSlack)) return false;
      rebase(from);
    }
    if (list_ == nullptr || count_ == entryCapacity_) {
      std::size_t capacity = entryCapacity_;
      if (!grow(&list_, &capacity, count_ + 1, sizeof(char*), 0)) return false;
      if (!grow(&offsets_, &entryCapacity_, count_ + 1, sizeof(std::uint32_t), 0)) return false;
    }
    return true;
  }

  // REQUIRES: reserve(length) since the last add.
  void add(const char* word, std::size_t length, std::uint32_t offset) {
    std::memcpy(words_ + wordBytes_, word, length);
    words_[wordBytes_ + length] = '\0';
    list_[count_] = words_ + wordBytes_;
    offsets_[count_] = offset;
    wordBytes_ += length + 1;
    ++count_;
  }

  // Adds the plain lines at the front of the `size` bytes at `text`, no more than `most`
  // of them, and returns the bytes they took.
  // REQUIRES: reserve(size), kSlack readable bytes after the text.
  std::size_t addPlainLines(const char* text, std::size_t size, std::size_t most) {
    // Locals, not members, so that the stores into the words cannot be taken to change them.
    char* words = words_;
    char** list = list_;
    std::uint32_t* offsets = offsets_;
    std::size_t wordBytes = wordBytes_;
    std::size_t count = count_;
    std::size_t last = count + std::min(most, entryCapacity_ - count);
    const char* p = text;
    const char* end = text + size;
    while (count < last && p < end) {
      std::size_t length = 0;
      std::uint32_t offset = 0;
      std::size_t consumed = 0;
      if (!quickEntry(p, words + wordBytes, &length, &offset, &consumed)) break;
      words[wordBytes + length] = '\0';
      list[count] = words + wordBytes;
      offsets[count] = offset;
      wordBytes += length + 1;
      ++count;
      p += consumed;
    }
    wordBytes_ = wordBytes;
    count_ = count;
    return static_cast<std::size_t>(p - text);
  }

  // Hands the blocks over, cut to their contents; nothing when there is no entry.
  void release(ParsedIndex* index) {
    index->count = static_cast<int>(count_);
    if (count_ == 0) return;
    std::uintptr_t from = reinterpret_cast<std::uintptr_t>(words_);
    shrink(&words_, wordBytes_);
    shrink(&list_, count_ * sizeof(char*));
    shrink(&offsets_, count_ * sizeof(std::uint32_t));
    rebase(from);
    index->words = words_;
    index->list = list_;
    index->offsets = offsets_;
    words_ = nullptr;
    list_ = nullptr;
    offsets_ = nullptr;
  }

 private:
  // Makes `*block` hold at least `needed` items of `size` bytes (and `slack` bytes more),
  // at the planned capacity the first time and doubling after.
  template <typename T>
  static bool grow(T** block, std::size_t* capacity, std::size_t needed, std::size_t size, std::size_t slack) {
    std::size_t target = *block == nullptr ? std::max(*capacity, needed) : std::max(*capacity * 2, needed);
    void* grown = heap::reallocate(*block, target * size + slack);
    if (grown == nullptr) return false;
    *block = static_cast<T*>(grown);
    *capacity = target;
    return true;
  }

  // Points the words again into their block after it moved from `from`.
  void rebase(std::uintptr_t from) {
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(words_);
    if (to == from) return;
    for (std::size_t i = 0; i < count_; ++i) {
      list_[i] = words_ + (reinterpret_cast<std::uintptr_t>(list_[i]) - from);
    }
  }

  template <typename T>
  static void shrink(T** block, std::size_t bytes) {
    if (void* shrunk = heap::reallocate(*block, bytes)) *block = static_cast<T*>(shrunk);
  }

  char* words_ = nullptr;
  char** list_ = nullptr;
  std::uint32_t* offsets_ = nullptr;
  std::size_t wordBytes_ = 0;
  std::size_t count_ = 0;
  std::size_t wordCapacity_;
  std::size_t entryCapacity_;
};

}  // namespace

IndexStatus loadIndex(int fd, ParsedIndex* index) {
  IndexText text(fd);
  if (!text.allocate()) return IndexStatus::kOutOfMemory;
  if (!text.fill(kIndexLineLimit - 1)) return IndexStatus::kReadError;

  LinePiece line{};
  // Kept until the index is handed over; any earlier return releases it.
  std::unique_ptr<char, decltype(&std::free)> encoding(
      text.takeLine(&line) ? copyText(line.text, line.length) : copyText("", 0), &std::free);
  if (encoding == nullptr) return IndexStatus::kOutOfMemory;
  if (!text.fill(kIndexLineLimit - 1)) return IndexStatus::kReadError;
  // Without a second line the count comes from the first, which the reader still holds.
  int declared = text.takeLine(&line) ? parseAtoi(line.text, line.text + line.length)
                                      : parseAtoi(encoding.get(), encoding.get() + std::strlen(encoding.get()));
  if (declared < 0) return IndexStatus::kNegativeCount;

  // The words never outgrow the file; index lines run to about twenty bytes.
  struct stat st;
  std::size_t fileSize = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  constexpr std::size_t kTypicalLine = 16;
  IndexBuilder builder(fileSize + 1, std::min<std::size_t>(static_cast<std::size_t>(declared), fileSize / kTypicalLine + 16));
  constexpr std::size_t kPiece = kIndexLineLimit - 1;
  const std::size_t wanted = static_cast<std::size_t>(declared);
  while (builder.count() < wanted) {
    if (!text.fill(kPiece)) return IndexStatus::kReadError;
    if (text.available() == 0) break;
    if (!builder.reserve(text.available())) return IndexStatus::kOutOfMemory;
    std::size_t plain = builder.addPlainLines(text.data(), text.available(), wanted - builder.count());
    if (plain > 0) {
      text.consume(plain);
      continue;
    }
    // Any other line takes the general way.
    text.takeLine(&line);
    if (line.length == 0) break;
    KeyedLine entry;
    if (!splitKeyedLine(line.text, line.length, &entry)) continue;
    builder.add(entry.key.data(), entry.key.size(), static_cast<std::uint32_t>(entry.number));
  }

  index->encoding = encoding.release();
  builder.release(index);
  return IndexStatus::kOk;
}

}  // namespace quorlex
