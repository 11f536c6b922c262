#include "core/index_parser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The quick path reads the text in blocks of up to sixteen bytes, and a word's copy
// writes one: both may reach up to kSlack bytes past what they need.
constexpr std::size_t kSlack = 48;

std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The first byte of the sixteen at `p` that is '|', LF or NUL, or 16.
std::size_t firstWordEnd(const char* p) {
#if defined(__SSE2__)
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('|')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                              _mm_cmpeq_epi8(v, _mm_setzero_si128()));
  unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(ends));
  return marks == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(marks));
#else
  for (std::size_t i = 0; i < 16; ++i) {
    if (p[i] == '|' || p[i] == '\n' || p[i] == '\0') return i;
  }
  return 16;
#endif
}

// How many of the eight bytes at `p` are decimal digits before the first other byte,
// with their value.
std::size_t leadingDigits(const char* p, std::uint64_t* value) {
  std::uint64_t v = load8(p);
  // A byte is a digit when its high nibble is 3 and its low nibble plus 6 stays below 16.
  std::uint64_t other = ((v & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030) |
                        (((v & 0x0F0F0F0F0F0F0F0F) + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0);
  std::size_t digits = other == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(other)) / 8;
  if (digits == 0) {
    *value = 0;
    return 0;
  }
  // Leading zeros fill the bytes after the digits; then pairs, quads and the eight combine.
  std::uint64_t d = (v & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - digits));
  d = (d * (10 * 256 + 1)) >> 8;
  d = ((d & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
  d = ((d & 0x0000FFFF0000FFFF) * (10000 * 4294967296ULL + 1)) >> 32;
  *value = d;
  return digits;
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

// The words, one after another with their NULs, and beside them the tables of where each
// word starts and which data-file position it names. Word starts are kept as distances
// into the block while it may still move, and become pointers when it is final.
class IndexBuilder {
 public:
  ~IndexBuilder() {
    std::free(words_);
    std::free(list_);
    std::free(offsets_);
  }
  IndexBuilder(const IndexBuilder&) = delete;
  IndexBuilder& operator=(const IndexBuilder&) = delete;

  // Room for `wordBytes` bytes of words and `entries` entries up front, so that a typical
  // index never grows its blocks; pages never written cost nothing.
  IndexBuilder(std::size_t wordBytes, std::size_t entries) : wordCapacity_(wordBytes), entryCapacity_(entries) {}

  bool add(const char* word, std::size_t length, std::uint32_t offset) {
    if (wordBytes_ + length + 1 > wordCapacity_ || words_ == nullptr) {
      if (!grow(&words_, &wordCapacity_, wordBytes_ + length + 1, 1, kSlack)) return false;
    }
    if (count_ == entryCapacity_ || list_ == nullptr) {
      std::size_t capacity = entryCapacity_;
      if (!grow(&list_, &capacity, count_ + 1, sizeof(char*), 0)) return false;
      if (!grow(&offsets_, &entryCapacity_, count_ + 1, sizeof(std::uint32_t), 0)) return false;
    }
    copyWord(words_ + wordBytes_, word, length);
    words_[wordBytes_ + length] = '\0';
    list_[count_] = reinterpret_cast<char*>(static_cast<std::uintptr_t>(wordBytes_));
    offsets_[count_] = offset;
    wordBytes_ += length + 1;
    ++count_;
    return true;
  }

  std::size_t count() const { return count_; }

  // Hands the blocks over, cut to their contents; nothing when there is no entry.
  void release(ParsedIndex* index) {
    index->count = static_cast<int>(count_);
    if (count_ == 0) return;
    shrink(&words_, wordBytes_);
    shrink(&list_, count_ * sizeof(char*));
    shrink(&offsets_, count_ * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < count_; ++i) list_[i] = words_ + reinterpret_cast<std::uintptr_t>(list_[i]);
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

  template <typename T>
  static void shrink(T** block, std::size_t bytes) {
    if (void* shrunk = heap::reallocate(*block, bytes)) *block = static_cast<T*>(shrunk);
  }

  // A word of up to sixteen bytes goes as one block: the text and the words both have
  // slack after them, and the next word overwrites what lands past this one's NUL.
  static void copyWord(char* to, const char* from, std::size_t length) {
#if defined(__SSE2__)
    if (length <= 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
      return;
    }
#endif
    std::memcpy(to, from, length);
  }

  char* words_ = nullptr;
  char** list_ = nullptr;
  std::uint32_t* offsets_ = nullptr;
  std::size_t wordBytes_ = 0;
  std::size_t count_ = 0;
  std::size_t wordCapacity_;
  std::size_t entryCapacity_;
};

// Where the line at `s` (with `limit` bytes of it readable as one piece) ends when it has
// the plain shape "word|digits" and a LF or CR LF, the shape nearly every index line has.
// Sets the word's length, the offset and the bytes the line takes; false for any other
// shape, which the general reader then handles.
bool quickEntry(const char* s, std::size_t limit, std::size_t* wordLength, std::uint32_t* offset,
                std::size_t* consumed) {
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return false;
  std::size_t i = 0;
  std::size_t step;
  while ((step = firstWordEnd(s + i)) == 16) {
    i += 16;
    if (i >= limit) return false;
  }
  i += step;
  if (i >= limit || s[i] != '|') return false;
  std::uint64_t value = 0;
  std::size_t j = i + 1 + leadingDigits(s + i + 1, &value);
  // Past the piece, or a ninth digit: the general reader.
  if (j >= limit || (s[j] >= '0' && s[j] <= '9')) return false;
  if (s[j] == '\n') {
    *consumed = j + 1;
  } else if (j + 1 < limit && s[j] == '\r' && s[j + 1] == '\n') {
    *consumed = j + 2;
  } else {
    return false;
  }
  *wordLength = i;
  *offset = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

IndexStatus loadIndex(int fd, ParsedIndex* index) {
  IndexText text(fd);
  if (!text.allocate()) return IndexStatus::kOutOfMemory;
  if (!text.fill(kIndexLineLimit - 1)) return IndexStatus::kReadError;

  LinePiece line{};
  char* encoding = text.takeLine(&line) ? copyText(line.text, line.length) : copyText("", 0);
  if (encoding == nullptr) return IndexStatus::kOutOfMemory;
  if (!text.fill(kIndexLineLimit - 1)) {
    std::free(encoding);
    return IndexStatus::kReadError;
  }
  // Without a second line the count comes from the first, which the reader still holds.
  int declared = text.takeLine(&line) ? parseAtoi(line.text, line.text + line.length)
                                      : parseAtoi(encoding, encoding + std::strlen(encoding));
  if (declared < 0) {
    std::free(encoding);
    return IndexStatus::kNegativeCount;
  }

  // The words never outgrow the file; index lines run to about twenty bytes.
  struct stat st;
  std::size_t fileSize = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  constexpr std::size_t kTypicalLine = 16;
  IndexBuilder builder(fileSize + 1, std::min<std::size_t>(static_cast<std::size_t>(declared), fileSize / kTypicalLine + 16));
  constexpr std::size_t kPiece = kIndexLineLimit - 1;
  for (;;) {
    if (builder.count() == static_cast<std::size_t>(declared)) break;
    if (!text.fill(kPiece)) {
      std::free(encoding);
      return IndexStatus::kReadError;
    }
    std::size_t available = text.available();
    if (available == 0) break;
    const char* word = text.data();
    std::size_t wordLength = 0;
    std::uint32_t offset = 0;
    std::size_t consumed = 0;
    if (quickEntry(word, std::min(available, kPiece), &wordLength, &offset, &consumed)) {
      text.consume(consumed);
    } else {
      text.takeLine(&line);
      if (line.length == 0) break;
      const void* bar = std::memchr(line.text, '|', line.length);
      if (bar == nullptr) continue;
      wordLength = static_cast<std::size_t>(static_cast<const char*>(bar) - line.text);
      offset = static_cast<std::uint32_t>(parseAtoi(static_cast<const char*>(bar) + 1, line.text + line.length));
    }
    if (!builder.add(word, wordLength, offset)) {
      std::free(encoding);
      return IndexStatus::kOutOfMemory;
    }
  }

  index->encoding = encoding;
  builder.release(index);
  return IndexStatus::kOk;
}

}  // namespace quorlex
