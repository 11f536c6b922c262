#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/heap.h"
#include "core/line_reader.h"
#include "core/str_util.h"
#include "core/wordvane.h"

namespace quorlex {

namespace {

// Glosses are built in a 200-byte buffer: label, space, first synonym and the NUL.
constexpr std::size_t kGlossLimit = 199;

// Words up to this length are searched from a copy on the stack.
constexpr std::size_t kShortWord = 256;

// Fills `entry` from one meaning line: the bytes before the first '|' are the label,
// every '|'-separated field after it a synonym. False when memory ran out; what was
// built so far stays in `entry` for the caller to release.
bool parseMeaning(const char* line, std::size_t length, mentry* entry) {
  const char* end = line + length;
  const char* label = line;
  std::size_t labelLength = 0;
  const char* fields = line;
  if (const void* bar = std::memchr(line, '|', length)) {
    labelLength = static_cast<std::size_t>(static_cast<const char*>(bar) - line);
    fields = static_cast<const char*>(bar) + 1;
  }

  int count = 1;
  for (const char* p = fields; (p = static_cast<const char*>(std::memchr(p, '|', end - p))); ++p) {
    ++count;
  }
  entry->nsyn = count;
  entry->synlist = static_cast<char**>(heap::allocateZeroed(count, sizeof(char*)));
  if (entry->synlist == nullptr) return false;

  const char* field = fields;
  for (int i = 0; i < count; ++i) {
    const void* bar = std::memchr(field, '|', end - field);
    const char* fieldEnd = bar == nullptr ? end : static_cast<const char*>(bar);
    entry->synlist[i] = copyText(field, fieldEnd - field);
    if (entry->synlist[i] == nullptr) return false;
    field = fieldEnd + 1;
  }

  const char* first = entry->synlist[0];
  std::size_t firstLength = std::strlen(first);
  if (labelLength + firstLength < kGlossLimit) {
    entry->gloss = static_cast<char*>(heap::allocate(labelLength + firstLength + 2));
    if (entry->gloss == nullptr) return false;
    std::memcpy(entry->gloss, label, labelLength);
    entry->gloss[labelLength] = ' ';
    std::memcpy(entry->gloss + labelLength + 1, first, firstLength + 1);
  } else {
    entry->gloss = copyText(first, firstLength);
    if (entry->gloss == nullptr) return false;
  }
  return true;
}

}  // namespace

int Wordvane::binsearch(const char* wrd, char** list, int nlst) {
  if (nlst <= 0) return -1;
  int lp = 0;
  int up = nlst - 1;
  if (std::strcmp(wrd, list[0]) < 0) return -1;
  if (std::strcmp(wrd, list[up]) > 0) return -1;
  for (;;) {
    int mp = lp + (up - lp) / 2;
    int order = std::strcmp(wrd, list[mp]);
    if (order == 0) return mp;
    if (order > 0) {
      lp = mp + 1;
    } else {
      up = mp - 1;
    }
    if (lp > up) return -1;
  }
}

int Wordvane::Lookup(const char* pText, int len, mentry** pme) const {
  *pme = nullptr;
  if (pdfile == nullptr || len < 0) return 0;

  std::size_t wordLength = pText == nullptr ? 0 : strnlen(pText, static_cast<std::size_t>(len));
  char shortWord[kShortWord];
  char* word = wordLength < kShortWord ? shortWord : static_cast<char*>(heap::allocate(wordLength + 1));
  if (word == nullptr) return 0;
  std::memcpy(word, pText, wordLength);
  word[wordLength] = '\0';
  int index = binsearch(word, list, nw);
  if (word != shortWord) std::free(word);
  if (index < 0) return 0;

  // The data file is addressed by signed 32-bit positions: 2^31 and beyond cannot be sought.
  std::uint32_t position = offst[index];
  if (position > static_cast<std::uint32_t>(INT32_MAX)) return 0;

  // Entries usually lie in the data file in index order, so the next entry's position
  // tells how far this one reaches.
  std::size_t expected = 0;
  if (index + 1 < nw && offst[index + 1] > position) expected = offst[index + 1] - position;
  FileLineReader reader(fileno(pdfile), position, expected);
  const char* line = nullptr;
  int length = reader.readLine(kDataLineLimit, &line);
  if (length < 0) return 0;
  KeyedLine header;
  if (!splitKeyedLine(line, static_cast<std::size_t>(length), &header)) return 0;
  int count = header.number;
  // Every meaning line takes at least one byte, so a count the rest of the file cannot
  // hold marks a corrupt entry, not a reason to allocate.
  if (count <= 0 || !reader.holdsAtLeast(static_cast<std::uint64_t>(count))) return 0;

  mentry* meanings = static_cast<mentry*>(heap::allocateZeroed(static_cast<std::size_t>(count), sizeof(mentry)));
  if (meanings == nullptr) return 0;
  for (int i = 0; i < count; ++i) {
    length = reader.readLine(kDataLineLimit, &line);
    if (length < 0) continue;  // the file ended early: the record stays empty
    if (!parseMeaning(line, static_cast<std::size_t>(length), &meanings[i])) {
      CleanUpAfterLookup(&meanings, count);
      return 0;
    }
  }
  *pme = meanings;
  return count;
}

void Wordvane::CleanUpAfterLookup(mentry** pme, int nmean) const {
  if (nmean == 0 || pme == nullptr || *pme == nullptr) return;
  mentry* meanings = *pme;
  for (int i = 0; i < nmean; ++i) {
    mentry& entry = meanings[i];
    if (entry.synlist != nullptr) {
      for (int k = 0; k < entry.nsyn; ++k) {
        std::free(entry.synlist[k]);
        entry.synlist[k] = nullptr;
      }
    }
    std::free(entry.synlist);
    entry.synlist = nullptr;
    std::free(entry.gloss);
    entry.gloss = nullptr;
    entry.nsyn = 0;
  }
  std::free(meanings);
  *pme = nullptr;
}

}  // namespace quorlex
