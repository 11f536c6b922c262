// What Thesaurus holds, for the parts of service/ built on it (the rewrite engine) and
// the servers' searches over the entries.
#ifndef QUORLEX_SERVICE_THESAURUS_IMPL_H_
#define QUORLEX_SERVICE_THESAURUS_IMPL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_reader.h"
#include "core/wordvane.h"
#include "runtime/charset.h"
#include "service/sense_file.h"
#include "service/thesaurus.h"
#include "service/word_forms.h"

namespace quorlex {

class ThesaurusFile;

// A synonym and a meaning as the data file has them, in its character set: views into
// a lookup's result, valid during the call that shows them.
struct RawSynonym {
  std::string_view text;
  std::string_view kind;  // the note's text; empty for a synonym without one
};
// A synonym's field split from its note.
RawSynonym splitNote(std::string_view field);
struct RawMeaning {
  std::string_view label;  // empty when the gloss leaves it out
  // The synonyms' fields, each with its note, if any, separated by '|': split only by a
  // reader that keeps the meaning, since most meaning lines of an entry are passed over.
  std::string_view fields;
  std::size_t place;  // among the entry's meaning lines, counting those left out
  bool glossHasLabel;  // the gloss is the label, a space and the first synonym, not that alone

  // Shows `visit` each synonym split from its note, in order.
  template <typename Visit>
  void forEachSynonym(Visit visit) const {
    std::string_view rest = fields;
    std::string_view field;
    for (bool more = true; more;) {
      more = takeField(&rest, &field);
      visit(splitNote(field));
    }
  }
  // The gloss Lookup gives this meaning.
  std::string gloss() const;
};

// `word` (UTF-8) lower-cased under the calling thread's culture.
std::string lowerUtf8(std::string_view word);
// The same, as `word` itself when it is its own lower case, else held in `*buffer`: the
// words of a text mostly are, and need no copy to be looked up.
std::string_view lowerUtf8(std::string_view word, std::string* buffer);

class Thesaurus::Impl {
 public:
  explicit Impl(const ThesaurusOptions& options);

  // The word in the file's character set, held in `*buffer` when it had to be converted
  // (valid while `utf8` and `*buffer` are); nullopt when it has no place there.
  std::optional<std::string_view> toFile(std::string_view utf8, std::string* buffer) const;
  // File text in UTF-8; what does not decode becomes U+FFFD.
  std::string toUtf8(std::string_view fileText) const;
  void toUtf8(std::string_view fileText, std::string* out) const;

  bool isEntry(std::string_view utf8) const;
  // The place in the index of the exact entry `utf8`, when it is one.
  std::optional<std::size_t> entryPlace(std::string_view utf8) const;
  // The meanings of the exact entry `utf8`; false when it is none or unreadable.
  bool meanings(std::string_view utf8, std::vector<Meaning>* meanings) const;
  // Shows `visit` (called as bool(const RawMeaning&)) each meaning of the exact entry
  // `utf8` as the file has it, until it returns false; false when `utf8` is no entry or
  // unreadable. With `briefs`, fills it first as briefs() does, from the same search of
  // the index; with `place`, entryPlace(utf8) found before, that search is mostly spared.
  // A template, so that the rewrite's reader, called for every meaning line of every new
  // entry, is no function object of its own.
  template <typename Visit>
  bool visitMeanings(std::string_view utf8, Visit visit, std::vector<SenseBrief>* briefs = nullptr,
                     std::optional<std::size_t> place = std::nullopt) const;

  // What each meaning line of the exact entry `utf8` means, from the senses file; false,
  // with `*senses` empty, when there is none or the entry has no block there.
  bool senses(std::string_view utf8, SenseEntry* senses) const;
  // The count and usage labels of each meaning line of the exact entry `utf8`, as
  // SenseFile::briefs() gives them; false and empty as senses() is.
  bool briefs(std::string_view utf8, std::vector<SenseBrief>* briefs) const;

  const WordForms* forms() const { return forms_.get(); }

  std::vector<Entry> lookup(std::string_view word, bool useForms) const;
  std::size_t size() const { return static_cast<std::size_t>(wordvane_->entryCount()); }
  std::string wordAt(std::size_t i) const;
  std::pair<std::size_t, std::size_t> prefixRange(std::string_view prefix) const;
  std::uint64_t tagCount(std::size_t i) const;

  std::string idx;
  std::string dat;
  std::string charset;
  bool charsetKnown = true;
  std::string language;
  std::string formsNote;
  std::string stopListPath;

 private:
  void openForms(const ThesaurusOptions& options);
  void openSenses(const ThesaurusOptions& options, const ThesaurusFile& dataFile);
  // The place in the index of the entry visitMeanings() reads for `utf8`, -1 for none,
  // with `*briefs` filled as it says; `known` is its `place`.
  int placeToVisit(std::string_view utf8, std::vector<SenseBrief>* briefs, std::optional<std::size_t> known) const;
  // The place in the index of `fileWord` (file's character set), when it is an entry.
  std::optional<std::size_t> placeOf(std::string_view fileWord) const;
  // The place in the index of the entry the core's Lookup reads for `fileWord`; -1 when
  // it reads none.
  int lookupPlace(std::string_view fileWord) const;
  // Whether the index's entry at `place` is `word`, which holds no NUL.
  bool entryIs(std::size_t place, std::string_view word) const;
  // Fills places_, for an index in byte order.
  void hashPlaces();
  // The slot of places_ that holds `fileWord`, whose std::hash is `hash`, or the free slot
  // where it would go. REQUIRES: !places_.empty().
  std::size_t probe(std::string_view fileWord, std::uint64_t hash) const;
  // The first entry for which `below(word)` is false, for a predicate that holds for a
  // first run of the entries in byte order.
  template <typename Below>
  std::size_t firstNotBelow(Below below) const;

  std::unique_ptr<Wordvane> wordvane_;
  // Every entry by its word's hash, so that an exact search touches one or two of them,
  // not the eighteen a bisection of the English index reads: the high half of the hash
  // beside 1 + the entry's place, 0 for a free slot. Empty when the index is out of
  // byte order.
  std::vector<std::uint64_t> places_;
  bool repeatsWords_ = false;  // the index has a word twice or more
  static constexpr std::uint64_t kPrintMask = 0xFFFFFFFF00000000ull;
  std::optional<Converter> toFile_;
  std::optional<Converter> toUtf8_;
  // The file's character set writes ASCII as UTF-8 does, so that ASCII text, most of
  // what is looked up and read, goes either way as it is.
  bool asciiAsUtf8_ = false;
  std::unique_ptr<WordForms> forms_;
  std::unique_ptr<SenseFile> senses_;
};

template <typename Visit>
bool Thesaurus::Impl::visitMeanings(std::string_view utf8, Visit visit, std::vector<SenseBrief>* briefs,
                                    std::optional<std::size_t> place) const {
  int visited = placeToVisit(utf8, briefs, place);
  if (visited < 0) return false;
  EntryReader reader(*wordvane_, visited);
  if (reader.count() == 0) return false;
  MeaningLine line;
  for (int i = 0; i < reader.count(); ++i) {
    // A meaning line the data file ended before has nothing to show.
    if (!reader.next(&line)) continue;
    // The first synonym is no longer than them all: most lines are told without its end.
    bool glossHasLabel =
        glossFitsLabel(line.label.size(), line.synonyms.size()) ||
        glossFitsLabel(line.label.size(), line.synonyms.substr(0, line.synonyms.find('|')).size());
    RawMeaning meaning{glossHasLabel ? line.label : std::string_view(), line.synonyms,
                       static_cast<std::size_t>(i), glossHasLabel};
    if (!visit(meaning)) break;
  }
  return true;
}

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_THESAURUS_IMPL_H_
