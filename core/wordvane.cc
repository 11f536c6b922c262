#include "core/wordvane.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/heap.h"
#include "core/line_reader.h"
#include "core/str_util.h"
#include "quorlex_version.h"

namespace quorlex {

namespace {

constexpr const char kDefaultIndexPath[] = "th_en_US_new.idx";
constexpr const char kDefaultDataPath[] = "th_en_US_new.dat";

void reportOutOfMemory() {
  std::fputs("Error - bad memory allocation\n", stderr);
  std::fflush(stderr);
}

enum class ReadStatus {
  kOk,
  kOutOfMemory,
  kReadError,
};

// The whole of an open file in one C-heap block, which the caller frees.
ReadStatus readWholeFile(std::FILE* file, char** data, std::size_t* size) {
  int fd = fileno(file);
  struct stat st;
  std::size_t capacity = 64 * 1024;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    capacity = static_cast<std::size_t>(st.st_size) + 1;  // +1 sees the end in one read
  }
  char* buffer = static_cast<char*>(heap::allocate(capacity));
  if (buffer == nullptr) return ReadStatus::kOutOfMemory;
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) {
      char* grown = static_cast<char*>(heap::reallocate(buffer, capacity * 2));
      if (grown == nullptr) {
        std::free(buffer);
        return ReadStatus::kOutOfMemory;
      }
      buffer = grown;
      capacity *= 2;
    }
    ssize_t got = read(fd, buffer + used, capacity - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::free(buffer);
      return ReadStatus::kReadError;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  *data = buffer;
  *size = used;
  return ReadStatus::kOk;
}

// Grows a pair of parallel arrays to `capacity` entries.
bool growTables(char*** words, std::uint32_t** offsets, std::size_t capacity) {
  void* grownWords = heap::reallocate(*words, capacity * sizeof(char*));
  if (grownWords == nullptr) return false;
  *words = static_cast<char**>(grownWords);
  void* grownOffsets = heap::reallocate(*offsets, capacity * sizeof(std::uint32_t));
  if (grownOffsets == nullptr) return false;
  *offsets = static_cast<std::uint32_t*>(grownOffsets);
  return true;
}

}  // namespace

const char* version() { return QUORLEX_VERSION; }

Wordvane::Wordvane() { load(kDefaultIndexPath, kDefaultDataPath); }

Wordvane::Wordvane(const char* idxpath, const char* datpath) { load(idxpath, datpath); }

Wordvane::~Wordvane() { Wordvane::Finalize(); }

void Wordvane::load(const char* idxpath, const char* datpath) {
  if (thInitialize(idxpath, datpath) == 1) return;
  std::fprintf(stderr, "Error - can't open %s or %s\n", idxpath, datpath);
  std::fflush(stderr);
  Wordvane::Finalize();
}

// The index is read whole and parsed in place: each entry's word is moved to the front
// of the same block, which is then cut to the words' size, so the loaded index costs the
// words, one pointer and one offset per entry.
int Wordvane::thInitialize(const char* indxpath, const char* datpath) {
  std::FILE* index = std::fopen(indxpath, "r");
  if (index == nullptr) return 0;
  char* text = nullptr;
  std::size_t size = 0;
  ReadStatus status = readWholeFile(index, &text, &size);
  std::fclose(index);
  if (status != ReadStatus::kOk) {
    if (status == ReadStatus::kOutOfMemory) reportOutOfMemory();
    return 0;
  }

  std::size_t pos = 0;
  auto nextLine = [&](LinePiece* line) {
    if (pos == size) return false;
    *line = takeLine(text + pos, size - pos, kIndexLineLimit);
    pos += line->consumed;
    return true;
  };

  LinePiece line{};
  encoding = nextLine(&line) ? copyText(line.text, line.length) : copyText("", 0);
  if (encoding == nullptr) {
    std::free(text);
    reportOutOfMemory();
    return 0;
  }
  // Without a second line the count comes from the first, which the reader still holds.
  int declared = nextLine(&line) ? parseAtoi(line.text, line.text + line.length)
                                 : parseAtoi(encoding, encoding + std::strlen(encoding));
  if (declared < 0) {
    std::free(text);
    reportOutOfMemory();
    return 0;
  }

  // The tables follow the entries present, not the declared count.
  std::size_t capacity = 0;
  std::size_t wordBytes = 0;
  while (nw < declared && nextLine(&line) && line.length > 0) {
    const char* bar = static_cast<const char*>(std::memchr(line.text, '|', line.length));
    if (bar == nullptr) continue;
    if (static_cast<std::size_t>(nw) == capacity) {
      capacity = capacity == 0 ? 1024 : capacity * 2;
      if (!growTables(&list, &offst, capacity)) {
        std::free(text);
        reportOutOfMemory();
        return 0;
      }
    }
    std::size_t wordLength = static_cast<std::size_t>(bar - line.text);
    offst[nw] = static_cast<std::uint32_t>(parseAtoi(bar + 1, line.text + line.length));
    // The word never moves past its own '|', so the offset digits are still intact.
    std::memmove(text + wordBytes, line.text, wordLength);
    text[wordBytes + wordLength] = '\0';
    list[nw] = text + wordBytes;
    wordBytes += wordLength + 1;
    ++nw;
  }

  if (nw == 0) {
    std::free(text);
  } else {
    char* packed = static_cast<char*>(heap::reallocate(text, wordBytes));
    if (packed == nullptr) {
      packed = text;  // a block that cannot shrink stays as large as it was
    } else if (packed != text) {
      std::uintptr_t from = reinterpret_cast<std::uintptr_t>(text);
      for (int i = 0; i < nw; ++i) {
        list[i] = packed + (reinterpret_cast<std::uintptr_t>(list[i]) - from);
      }
    }
    words = packed;
    if (capacity > static_cast<std::size_t>(nw)) growTables(&list, &offst, static_cast<std::size_t>(nw));
  }

  pdfile = std::fopen(datpath, "r");
  return pdfile == nullptr ? 0 : 1;
}

const char* Wordvane::get_th_encoding() const { return encoding; }

int Wordvane::thCleanup() {
  if (pdfile != nullptr) {
    std::fclose(pdfile);
    pdfile = nullptr;
  }
  std::free(words);
  words = nullptr;
  std::free(list);
  list = nullptr;
  std::free(offst);
  offst = nullptr;
  nw = 0;
  return 1;
}

void Wordvane::Finalize() {
  thCleanup();
  std::free(encoding);
  encoding = nullptr;
}

void Wordvane::__dtor() { Finalize(); }

}  // namespace quorlex
