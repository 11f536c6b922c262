#include "core/wordvane.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/heap.h"
#include "core/index_parser.h"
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

// The whole of an open file in one C-heap block, which the caller frees, followed by
// kIndexSlack zero bytes.
ReadStatus readWholeFile(std::FILE* file, char** data, std::size_t* size) {
  int fd = fileno(file);
  struct stat st;
  std::size_t capacity = 64 * 1024;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    capacity = static_cast<std::size_t>(st.st_size) + 1;  // +1 sees the end in one read
  }
  char* buffer = static_cast<char*>(heap::allocate(capacity + kIndexSlack));
  if (buffer == nullptr) return ReadStatus::kOutOfMemory;
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) {
      char* grown = static_cast<char*>(heap::reallocate(buffer, capacity * 2 + kIndexSlack));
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
  std::memset(buffer + used, 0, kIndexSlack);
  *data = buffer;
  *size = used;
  return ReadStatus::kOk;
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

int Wordvane::thInitialize(const char* indxpath, const char* datpath) {
  std::FILE* index = std::fopen(indxpath, "r");
  if (index == nullptr) return 0;
  char* text = nullptr;
  std::size_t size = 0;
  ReadStatus status = readWholeFile(index, &text, &size);
  std::fclose(index);
  if (status == ReadStatus::kReadError) return 0;
  ParsedIndex parsed;
  if (status == ReadStatus::kOutOfMemory || parseIndex(text, size, &parsed) != IndexStatus::kOk) {
    reportOutOfMemory();
    return 0;
  }
  nw = parsed.count;
  list = parsed.list;
  offst = parsed.offsets;
  encoding = parsed.encoding;
  words = parsed.words;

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
