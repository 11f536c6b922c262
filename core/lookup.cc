/*
 * Finds a word in the loaded index and builds its meanings as records the caller owns. Lookup
 * takes the word's place from entryPlace, whose binary search needs the index sorted in strcmp
 * order, then reads the entry line by line and hands each line to parseMeaning. Records start
 * zeroed, so CleanUpAfterLookup can release a partly built list as well as a finished one.
 */
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/heap.h"
#include "core/line_reader.h"
#include "core/str_util.h"
#include "core/wordvane.h"

namespace quorlex {

namespace {

// Words up to this length are searched from a copy on the stack.
constexpr std::size_t kShortWord = 256;

// Fills `entry` from the meaning line `line`. False when memory ran out; what was built
// so far stays in `entry` for the caller to release.
bool parseMeaning(const MeaningLine& line, mentry* entry) {
  // This first pass stores nothing and only counts. The count is at least 1, as an empty field
  // counts too, so synlist[0] below exists.
  int count = splitFields(line.synonyms, nullptr, 0);
  entry->nsyn = count;
  entry->synlist = static_cast<char**>(heap::allocateZeroed(static_cast<std::size_t>(count), sizeof(char*)));
  if (entry->synlist == nullptr) return false;
  std::string_view fields = line.synonyms;
  std::string_view field;
  for (int i = 0; i < count; ++i) {
    takeField(&fields, &field);
    entry->synlist[i] = copyText(field.data(), field.size());
    if (entry->synlist[i] == nullptr) return false;
  }

  const char* first = entry->synlist[0];
  std::size_t firstLength = std::strlen(first);
  std::size_t labelLength = line.label.size();
  if (glossFitsLabel(labelLength, firstLength)) {
    // The 2 is for the space and the NUL: a 6-byte label and a 3-byte synonym take 11 bytes.
    entry->gloss = static_cast<char*>(heap::allocate(labelLength + firstLength + 2));
    if (entry->gloss == nullptr) return false;
    std::memcpy(entry->gloss, line.label.data(), labelLength);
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
    // With 5 words the first probe is 2; a greater word moves lp to 3, and the next probe is 3.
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

int Wordvane::entryPlace(const char* pText, int len) const {
  if (pdfile == nullptr || len < 0) return -1;
  std::size_t wordLength = pText == nullptr ? 0 : strnlen(pText, static_cast<std::size_t>(len));
  char shortWord[kShortWord];
  // strcmp needs a NUL after the word, which the caller's text may lack. A 255-byte word still
  // fits the stack copy with its NUL; 256 bytes go to the heap.
  char* word = wordLength < kShortWord ? shortWord : static_cast<char*>(heap::allocate(wordLength + 1));
  if (word == nullptr) return -1;
  std::memcpy(word, pText, wordLength);
  word[wordLength] = '\0';
  int place = binsearch(word, list, nw);
  if (word != shortWord) std::free(word);
  return place;
}

int Wordvane::Lookup(const char* pText, int len, mentry** pme) const {
  *pme = nullptr;
  int place = entryPlace(pText, len);
  if (place < 0) return 0;
  EntryReader reader(*this, place);
  int count = reader.count();
  if (count == 0) return 0;

  mentry* meanings = static_cast<mentry*>(heap::allocateZeroed(static_cast<std::size_t>(count), sizeof(mentry)));
  if (meanings == nullptr) return 0;
  MeaningLine line;
  for (int i = 0; i < count; ++i) {
    if (!reader.next(&line)) continue;  // the file ended early: the record stays empty
    if (!parseMeaning(line, &meanings[i])) {
      // Passes count, not i: the records after the failed one are still zero, so walking them
      // frees nothing.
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
    // nsyn is set before the array is allocated, so it can be positive while synlist is null.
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
