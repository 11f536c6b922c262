// quorlex: a thesaurus engine over a "word|offset" index file and its data file.
//
//   #include "core/wordvane.h"
//
//   quorlex::Wordvane th("th_en_US_new.idx", "th_en_US_new.dat");
//   quorlex::mentry* meanings = nullptr;
//   int n = th.Lookup("happy", 5, &meanings);          // every meaning of an exact word
//   for (int i = 0; i < n; ++i)
//     std::printf("%s: %d synonyms\n", meanings[i].gloss, meanings[i].nsyn);
//   th.CleanUpAfterLookup(&meanings, n);              // the list goes back
//   quorlex::String s = th.MyLookup(L"Happy");        // one random synonym, or the word
//   th.__dtor();                                      // optional: destruction releases too
//
// All text the core handles is 8-bit: NUL-terminated bytes, lengths in bytes. Only
// '|', CR, LF, NUL and the digits of numbers mean anything; other bytes pass through.
//
// Threads: once constructed, an object may serve Lookup, CleanUpAfterLookup (each on
// its own list) and MyLookup from any number of threads at once; lookups read the data
// file with positioned reads and share no mutable state. Construction and release
// (__dtor, destruction) must not overlap anything else on the same object.
#ifndef QUORLEX_CORE_WORDVANE_H_
#define QUORLEX_CORE_WORDVANE_H_

#include <cstdint>
#include <cstdio>

#include "runtime/string.h"

namespace quorlex {

class EntryReader;

// ## Version

// "1.0.B.R": B counts days since 2000-01-01 and R half-seconds since midnight (UTC)
// of the source's commit time, so rebuilding one commit gives one version.
const char* version();

// ## String helpers

// A copy of `p` from the C heap, exactly strlen(p) + 1 bytes; the caller frees it with
// free(). Null when memory is exhausted.
char* mystrdup(const char* p);

// Index of the first byte of `d` equal to `c` (as strchr finds it), or -1 when there is
// none. A `c` of 0 finds the terminating NUL, so it gives strlen(d).
int mystr_indexOfChar(const char* d, int c);

// Strips a line end from `s` in place: with n = strlen(s), a CR or LF at n-1 becomes
// NUL, and so does a CR at n-2, whatever byte follows it.
void mychomp(char* s);

// ## Meanings

// One meaning of a word. `gloss` is the meaning line's label, a space and the first
// synonym (or the first synonym alone when those would reach 199 bytes); `synlist`
// holds `nsyn` synonyms in the order of the line. A record whose line could not be
// read (the data file ended early) has `nsyn` 0 and null `gloss` and `synlist`.
struct mentry {
  char* gloss;
  int nsyn;
  char** synlist;
};

// ## The thesaurus

class Wordvane {
 public:
  // Loads "th_en_US_new.idx" and opens "th_en_US_new.dat" in the current directory.
  Wordvane();
  // The same load on the given paths. On failure writes "Error - can't open %s or %s\n"
  // (index path, data path) to stderr, preceded by "Error - bad memory allocation\n"
  // when memory ran out or the declared count is negative, and leaves the object empty:
  // every lookup then finds nothing. Construction itself never fails.
  Wordvane(const char* idxpath, const char* datpath);

  // Not copyable or movable: the object is the one owner of its index and its open
  // data file. Hold it by pointer or reference to share it.
  Wordvane(const Wordvane&) = delete;
  Wordvane& operator=(const Wordvane&) = delete;

  // Releases whatever __dtor has not.
  virtual ~Wordvane();

  // The index file's first line, verbatim after line-end stripping; null when the
  // object is empty. Valid until the object is released.
  const char* get_th_encoding() const;

  // Looks up the word made of the first `len` bytes of `pText` (fewer when a NUL comes
  // first); no byte past them is read. Stores the meaning list at `*pme` and returns
  // the number of meanings. Returns 0 with null at `*pme` when the word is absent, the
  // object is empty, `len` is negative, or the entry is unreadable or corrupt.
  //
  // The list and everything in it come from the C heap and belong to the caller, who
  // gives them back with CleanUpAfterLookup (or frees each gloss, synonym, synonym
  // array and finally the list with free()).
  int Lookup(const char* pText, int len, mentry** pme) const;

  // Releases the list at `*pme` holding `nmean` meanings as Lookup returned them and
  // stores null there. Does nothing when `nmean` is 0 or `*pme` is null.
  void CleanUpAfterLookup(mentry** pme, int nmean) const;

  // One synonym of `g` drawn at random: `g` is lower-cased under the calling thread's
  // culture, converted to that culture's 8-bit character set and cut to 100 bytes, then
  // a meaning is drawn and a synonym within it, from a generator seeded by the calling
  // thread's seed source (the clock, unless replaced; see runtime/random.h). Returns
  // `g` itself, unchanged, when nothing is found.
  String MyLookup(const String& g) const;

  // Releases everything now; the object is empty afterwards. A second call does nothing.
  void __dtor();

  // The index entries in file order, for hosts that list or search words themselves:
  // entryCount() is 0 when the object is empty; entryWord(i) is valid until release;
  // entryOffset(i) is the data-file position the index gives for word i.
  // REQUIRES: 0 <= i < entryCount().
  int entryCount() const { return nw; }
  const char* entryWord(int i) const { return list[i]; }
  std::uint32_t entryOffset(int i) const { return offst[i]; }

  // The place in the index of the entry Lookup reads for the same arguments, for the
  // library's own readers of entries, which read its meaning lines without copying them;
  // -1 when the word is absent, the object is empty, `len` is negative or memory ran out.
  int entryPlace(const char* pText, int len) const;

 protected:
  // Closes the data file and releases the index and the encoding text.
  virtual void Finalize();

 private:
  int thInitialize(const char* indxpath, const char* datpath);
  int thCleanup();
  static int binsearch(const char* wrd, char** list, int nlst);
  void load(const char* idxpath, const char* datpath);

  // Reads entries from the data file for Lookup and for the service, which copies none.
  friend class EntryReader;

  int nw = 0;                       // index entries loaded
  char** list = nullptr;            // nw words in file order, pointing into `words`
  std::uint32_t* offst = nullptr;   // data-file position of each word's entry
  char* encoding = nullptr;         // owned copy of the index's first line
  std::FILE* pdfile = nullptr;      // the data file, open for reading
  char* words = nullptr;            // one block holding every index word, NUL-separated
};

// ## Owning a meaning list

// Gives the list one Lookup stored back to its thesaurus when it goes out of scope,
// however the scope is left:
//
//   quorlex::mentry* found = nullptr;
//   int n = th.Lookup("happy", 5, &found);
//   quorlex::MeaningList meanings(th, found, n);
//   for (int i = 0; i < meanings.size(); ++i) std::puts(meanings[i].gloss);
class MeaningList {
 public:
  MeaningList(const Wordvane& thesaurus, mentry* meanings, int count)
      : thesaurus_(thesaurus), meanings_(meanings), count_(count) {}
  ~MeaningList() { thesaurus_.CleanUpAfterLookup(&meanings_, count_); }

  // Neither copyable nor movable: exactly one owner gives the list back.
  MeaningList(const MeaningList&) = delete;
  MeaningList& operator=(const MeaningList&) = delete;

  int size() const { return count_; }
  const mentry& operator[](int i) const { return meanings_[i]; }

 private:
  const Wordvane& thesaurus_;
  mentry* meanings_;
  int count_;
};

}  // namespace quorlex

#endif  // QUORLEX_CORE_WORDVANE_H_
