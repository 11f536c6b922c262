#include "core/index_parser.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/heap.h"
#include "core/line_reader.h"
#include "core/str_util.h"

namespace quorlex {

namespace {

// Bytes that end the quick scan of an entry's word.
constexpr std::array<bool, 256> kEndsWord = [] {
  std::array<bool, 256> table{};
  table['|'] = table['\n'] = table['\0'] = true;
  return table;
}();

// Offsets of up to this many digits cannot overflow while they are accumulated.
constexpr std::size_t kQuickDigits = 18;

// The word and offset tables, grown as entries arrive.
class EntryTables {
 public:
  ~EntryTables() {
    std::free(list_);
    std::free(offsets_);
  }

  bool add(char* word, std::uint32_t offset) {
    if (count_ == capacity_ && !resize(capacity_ == 0 ? 1024 : capacity_ * 2)) return false;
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
  std::size_t i = 0;
  while (i < limit && !kEndsWord[static_cast<unsigned char>(s[i])]) ++i;
  if (i == limit || s[i] != '|') return false;
  std::size_t j = i + 1;
  std::uint64_t value = 0;
  while (j < limit && j - i <= kQuickDigits && static_cast<unsigned char>(s[j] - '0') < 10) {
    value = value * 10 + static_cast<unsigned>(s[j] - '0');
    ++j;
  }
  if (j < limit && s[j] == '\n') {
    *consumed = j + 1;
  } else if (j + 1 < limit && s[j] == '\r' && s[j + 1] == '\n') {
    *consumed = j + 2;
  } else {
    return false;
  }
  *wordLength = i;
  *offset = static_cast<std::uint32_t>(value);  // what atoi's int keeps of it, as unsigned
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
  EntryTables tables;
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
