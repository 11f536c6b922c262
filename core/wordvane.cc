/*
 * Loads and releases the thesaurus object. Both constructors go through load, which opens the
 * files by thInitialize and, if that fails, calls Finalize so that a half-loaded object ends up
 * empty. Pointers are nulled once freed, so release may run again, from __dtor and then from the
 * destructor.
 */
#include "core/wordvane.h"

#include <cstdlib>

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

}  // namespace

const char* version() { return QUORLEX_VERSION; }

Wordvane::Wordvane() { load(kDefaultIndexPath, kDefaultDataPath); }

Wordvane::Wordvane(const char* idxpath, const char* datpath) { load(idxpath, datpath); }

// Names the class because a derived part is already gone here; __dtor, by contrast, reaches an
// override.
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
  ParsedIndex parsed;
  IndexStatus status = loadIndex(fileno(index), &parsed);
  std::fclose(index);
  if (status == IndexStatus::kOutOfMemory || status == IndexStatus::kNegativeCount) reportOutOfMemory();
  if (status != IndexStatus::kOk) return 0;
  // ParsedIndex frees nothing itself, so from here the object owns the blocks, even if the data
  // file then fails to open.
  nw = parsed.count;
  list = parsed.list;
  offst = parsed.offsets;
  encoding = parsed.encoding;
  words = parsed.words;

  pdfile = std::fopen(datpath, "r");
  return pdfile == nullptr ? 0 : 1;
}

const char* Wordvane::get_th_encoding() const { return encoding; }

// Leaves encoding to Finalize.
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
