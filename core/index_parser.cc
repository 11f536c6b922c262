#include "core/index_parser.h"

#include <algorithm>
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

// The quick path reads the text in blocks of up to sixteen bytes, which may reach up to
// kIndexSlack bytes past its end.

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

// The word and offset tables, grown as entries arrive.
class EntryTables {
 public:
  ~EntryTables() {
    std::free(list_);
    std::free(offsets_);
  }

  // Room for `expected` entries up front, so that a typical index never grows its tables.
  explicit EntryTables(std::size_t expected) : expected_(expected) {}

  bool add(char* word, std::uint32_t offset) {
    if (count_ == capacity_ && !resize(capacity_ == 0 ? expected_ : capacity_ * 2)) return false;
    list_[count_] = word;
    offsets_[count_] = offset;
    ++count_;
    return true;
  }

  int count() const { return static_cast<int>(count_); }
  char** list() { return list_; }

  // Hands both tables over, cut to their entries.
  void release(char*** list, std::uint32_t** offsets) {
    if (count_ < capacity_) resize(count_);  // a failed shrink keeps the larger blocks
    *list = list_;
    *offsets = offsets_;
    list_ = nullptr;
    offsets_ = nullptr;
    count_ = capacity_ = 0;
  }

 private:
  bool resize(std::size_t capacity) {
    void* list = heap::reallocate(list_, capacity * sizeof(char*));
    if (list == nullptr) return false;
    list_ = static_cast<char**>(list);
    void* offsets = heap::reallocate(offsets_, capacity * sizeof(std::uint32_t));
    if (offsets == nullptr) return false;
    offsets_ = static_cast<std::uint32_t*>(offsets);
    capacity_ = capacity;
    return true;
  }

  std::size_t expected_;
  char** list_ = nullptr;
  std::uint32_t* offsets_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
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

IndexStatus parseIndex(char* text, std::size_t size, ParsedIndex* index) {
  std::size_t pos = 0;
  auto nextLine = [&](LinePiece* line) {
    if (pos == size) return false;
    *line = takeLine(text + pos, size - pos, kIndexLineLimit);
    pos += line->consumed;
    return true;
  };

  LinePiece line{};
  char* encoding = nextLine(&line) ? copyText(line.text, line.length) : copyText("", 0);
  if (encoding == nullptr) {
    std::free(text);
    return IndexStatus::kOutOfMemory;
  }
  // Without a second line the count comes from the first, which the reader still holds.
  int declared = nextLine(&line) ? parseAtoi(line.text, line.text + line.length)
                                 : parseAtoi(encoding, encoding + std::strlen(encoding));
  if (declared < 0) {
    std::free(encoding);
    std::free(text);
    return IndexStatus::kNegativeCount;
  }

  // Each word moves to the front of the text block, which is finally cut to the words'
  // size. A word never moves past its own '|', so the line's offset digits stay intact.
  // Index lines run to about twenty bytes; guessing a little short costs one doubling.
  constexpr std::size_t kTypicalLine = 16;
  EntryTables tables(std::min<std::size_t>(static_cast<std::size_t>(declared), (size - pos) / kTypicalLine + 16));
  std::size_t wordBytes = 0;
  constexpr std::size_t kPiece = kIndexLineLimit - 1;
  while (tables.count() < declared && pos < size) {
    const char* word = text + pos;
    std::size_t wordLength = 0;
    std::uint32_t offset = 0;
    std::size_t consumed = 0;
    if (!quickEntry(word, size - pos < kPiece ? size - pos : kPiece, &wordLength, &offset, &consumed)) {
      nextLine(&line);
      if (line.length == 0) break;
      word = line.text;
      const void* bar = std::memchr(line.text, '|', line.length);
      if (bar == nullptr) continue;
      wordLength = static_cast<std::size_t>(static_cast<const char*>(bar) - line.text);
      offset = static_cast<std::uint32_t>(parseAtoi(static_cast<const char*>(bar) + 1, line.text + line.length));
      consumed = 0;
    }
    pos += consumed;
    std::memmove(text + wordBytes, word, wordLength);
    text[wordBytes + wordLength] = '\0';
    if (!tables.add(text + wordBytes, offset)) {
      std::free(encoding);
      std::free(text);
      return IndexStatus::kOutOfMemory;
    }
    wordBytes += wordLength + 1;
  }

  index->encoding = encoding;
  index->count = tables.count();
  if (index->count == 0) {
    std::free(text);
    return IndexStatus::kOk;
  }
  char** list = tables.list();
  char* words = static_cast<char*>(heap::reallocate(text, wordBytes));
  if (words == nullptr) {
    words = text;  // a block that cannot shrink stays as large as it was
  } else if (words != text) {
    std::uintptr_t from = reinterpret_cast<std::uintptr_t>(text);
    for (int i = 0; i < index->count; ++i) {
      list[i] = words + (reinterpret_cast<std::uintptr_t>(list[i]) - from);
    }
  }
  index->words = words;
  tables.release(&index->list, &index->offsets);
  return IndexStatus::kOk;
}

}  // namespace quorlex
