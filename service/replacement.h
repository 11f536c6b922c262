// The replacement choice: which synonyms a word of a text can become (those the options
// allow, from the entry the word reaches, in the word's inflection), the draw of one of
// them, and the word's capitals given to it. The rewrite engine and randomSynonym both
// choose through it.
#ifndef QUORLEX_SERVICE_REPLACEMENT_H_
#define QUORLEX_SERVICE_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/random.h"
#include "runtime/string.h"
#include "service/resolver.h"
#include "service/rewrite.h"
#include "service/tagger.h"
#include "service/thesaurus_impl.h"
#include "service/word_cache.h"

namespace quorlex {

// The synonyms a word can become, by meaning. A cache holds many of them, and a draw of
// a cached word waits on every cache line it reads: so all a candidate holds (where its
// meanings and synonyms end, the synonyms' text and the forms made of them) lies in one
// run of bytes, within the value itself while it fits (a first sense has a handful of
// short synonyms), else in one block of its own.
class alignas(64) Candidates {
 public:
  Candidates() = default;
  ~Candidates() { release(); }
  // Copyable, so that a cache keeps a copy of a candidate it is given; the copy has its
  // own bytes.
  Candidates(const Candidates& other);
  Candidates& operator=(const Candidates& other);
  Candidates(Candidates&& other) noexcept;
  Candidates& operator=(Candidates&& other) noexcept;

  bool empty() const { return meanings_ == 0; }
  void clear();
  // Starts the next meaning; addSynonym adds to the last one started. A meaning left
  // without synonyms is dropped by the next startMeaning() or by finish().
  // REQUIRES: no synonym drawn yet (nor forEach() called) since the last clear().
  void startMeaning();
  void addSynonym(std::string_view synonym);
  void finish() { dropEmptyMeaning(); }

  // For a word found through a base form: the word and that base (the word twice for a
  // past tense spelled as its base, "put"). Its synonyms are base forms too, each
  // inflected like the word when it is first drawn (most never are), and dropped from the
  // draws when no checked form can be made.
  // A multi-word synonym takes the inflection at its head: a verb phrase's first word
  // ("make sure" gives "makes sure"), a noun phrase's last ("brand name", "brand names").
  enum class Head : std::uint8_t { kFirst, kLast };
  struct InflectedFrom {
    std::string word;
    std::string base;
    Head head = Head::kFirst;
    // For a word the tagger read, the tagger and the word's Penn tag: its corpus chooses
    // among a synonym's forms. The tag is of static storage, as TokenTag::fine is.
    const Tagger* tagger = nullptr;
    std::string_view tag;
  };
  void inflectFrom(InflectedFrom from);
  // Null for a word that is not inflected.
  const InflectedFrom* inflection() const { return inflection_.get(); }

  // A meaning drawn first, each equally likely, then one of its synonyms; for an
  // inflected word, among those that have a form. Empty when none has. Valid until the
  // next call that is not const.
  // REQUIRES: !empty().
  std::string_view draw(Random* random, const WordForms* forms);

  // The bytes it holds, for a cache's budget.
  std::size_t memoryUse() const;

  // Every synonym in order, meaning by meaning (the meaning's index beside it), for a
  // front end that offers the choice rather than drawing; for an inflected word, each in
  // the word's form, those with no checked form left out. Each synonym is valid until
  // `visit` returns.
  void forEach(const WordForms* forms,
               const std::function<void(std::size_t meaning, std::string_view synonym)>& visit);

  // True when the synonyms are those of a possessive's stem, whose ending the
  // replacement keeps. Among the fields a draw reads first.
  bool ofStem = false;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The bytes, from the first: where each meaning's synonyms end among all synonyms, then
  // where each synonym ends in the text, four bytes each; the synonyms' text, one after
  // another; and for an inflected word, once drawn from, each synonym's form as a
  // FormPlace, then the forms' text, each added as it is made.
  struct FormPlace {
    // Where the form lies among the bytes; `end` is kUntried or kNoForm when it has not
    // been made.
    std::uint32_t begin;
    std::uint32_t end;
  };
  static constexpr std::uint32_t kUntried = static_cast<std::uint32_t>(-1);  // not drawn yet
  static constexpr std::uint32_t kNoForm = static_cast<std::uint32_t>(-2);   // left out of the draws
  // The value is two cache lines, all but its first fields room for the bytes; more
  // bytes than that lie in a block of a power of two bytes.
  static constexpr std::size_t kValueSize = 128;
  static constexpr std::size_t kHeldInPlace = kValueSize - 32;

  const char* bytes() const { return size_ <= kHeldInPlace ? inPlace_ : block_; }
  char* bytes() { return size_ <= kHeldInPlace ? inPlace_ : block_; }
  // The four bytes at `offset`; here, so that a draw's reads of them are inlined.
  std::uint32_t wordAt(std::size_t offset) const {
    std::uint32_t word;
    std::memcpy(&word, bytes() + offset, sizeof word);
    return word;
  }
  void setWordAt(std::size_t offset, std::uint32_t word);
  // Makes the bytes `size` long, those up to it kept.
  void resize(std::size_t size);
  // Makes room for `count` bytes at `offset`, moving those after it.
  void insert(std::size_t offset, std::size_t count);
  void erase(std::size_t offset, std::size_t count);
  void release();
  void copyFrom(const Candidates& other);
  void moveFrom(Candidates& other);

  // Where meaning `meaning`'s synonyms begin and end, as indices among all synonyms.
  std::size_t begin(std::size_t meaning) const { return meaning == 0 ? 0 : wordAt(4 * (meaning - 1)); }
  std::size_t end(std::size_t meaning) const { return wordAt(4 * meaning); }
  std::size_t textBegin() const { return 4 * (meanings_ + synonyms_); }
  std::size_t textEnd() const { return textBegin() + (synonyms_ == 0 ? 0 : wordAt(textBegin() - 4)); }
  // Synonym k's text.
  std::string_view synonym(std::size_t k) const;
  // The index of a synonym drawn as draw() says, from them all.
  std::size_t drawAmongAll(Random* random) const;
  // The same, leaving out those without a form; kNone when every one is.
  std::size_t drawWithForm(Random* random) const;
  void dropEmptyMeaning();

  // `synonym` inflected as inflection()->word is from its base, at its head.
  std::optional<std::string> inflected(std::string_view synonym, const WordForms& forms) const;
  // For an inflected word: each synonym's form untried, unless they are there already.
  void startForms();
  FormPlace formPlace(std::size_t k) const;
  bool hasForm(std::size_t k) const { return formPlace(k).end != kNoForm; }
  // Synonym k's form for an inflected word, made on the first call; nullopt when no
  // checked form can be made. REQUIRES: startForms() called.
  std::optional<std::string_view> formOf(std::size_t k, const WordForms* forms);

  // What a draw of a word that is not inflected reads lies in the first cache line but
  // for the bytes past its first 32.
  std::uint32_t meanings_ = 0;
  std::uint32_t synonyms_ = 0;
  std::uint32_t size_ = 0;     // of the bytes
  std::uint32_t formsAt_ = 0;  // where the FormPlaces begin; 0 until startForms()
  // Not 0 once formOf() has found a form missing: it starts again only where
  // startForms() makes the forms, all untried, so that until then the draws skip no
  // synonym.
  std::uint32_t formsMissing_ = 0;
  std::unique_ptr<const InflectedFrom> inflection_;
  union {
    char inPlace_[kHeldInPlace];
    char* block_;
  };
};

// The labels of the meanings a collection takes: a word of one part of speech wants
// one, an inflection at most two ("(adj)" and "(adv)" for a comparative). Held in place,
// since each word met asks for them.
class MeaningLabels {
 public:
  MeaningLabels() = default;
  MeaningLabels(std::initializer_list<std::string_view> labels);
  // Any label will do when it is empty.
  bool empty() const { return count_ == 0; }
  bool has(std::string_view label) const;

 private:
  std::string_view labels_[2];
  std::size_t count_ = 0;
};

// Which synonyms a word can become: the kinds, senses, registers and inflections that
// options allow, from the entry the word reaches, and, for a word whose part of speech
// is known, from its meanings of that part of speech alone. It remembers the entries it
// has read, so it serves one thread at a time.
class Chooser {
 public:
  // `tagger`, when given, tells each synonym's commonest part of speech, so that one
  // mostly of another part ("still", mostly an adverb, for the adjective "quiet") is
  // drawn only when its meaning has nothing better. REQUIRES: it outlives the chooser.
  Chooser(const Thesaurus& thesaurus, const ReplacementOptions& options,
          const Tagger* tagger = nullptr)
      : impl_(thesaurus.impl()), options_(options), tagger_(tagger) {}

  // The candidates for `word` (UTF-8, as in the text) in `*candidates`, in the word's
  // inflection; empty when it has none. Base forms are tried only with `useForms`. With
  // `wordClass` (kOther is never replaced), only the meanings of that part of speech;
  // without, those the word's form allows. `tag`, the word's Penn tag where the tagger
  // gave one, chooses among a synonym's forms (WordForms::inflect); `*candidates` keeps
  // it, so it is of static storage, as TokenTag::fine is. Returns whether the word
  // reaches an entry at all.
  bool candidatesOf(std::string_view word, Candidates* candidates, bool useForms = true,
                    std::optional<WordClass> wordClass = std::nullopt, std::string_view tag = {}) const;

  const WordForms* forms() const { return impl_.forms(); }

 private:
  // What a collection takes from an entry's meanings.
  struct Wanted {
    MeaningLabels labels;                  // the meanings' labels; any when empty
    std::optional<WordClass> wordClass;    // the part of speech, when known
    bool inflecting = false;               // the synonyms are to be inflected
  };

  // One entry's meanings as the choice reads them, kept for the next word that reaches
  // the entry (a text's words reach the same entries in several forms and parts of
  // speech): each meaning's label and whether its register is left out, and the
  // synonyms the options allow, in UTF-8, in the file's order.
  struct EntryMeanings {
    static constexpr std::uint8_t kUnknownPart = 0xFF;
    struct Meaning {
      std::string label;
      std::uint32_t place;        // among the entry's meaning lines
      std::uint32_t synonymsEnd;  // where its synonyms end among `synonyms`
      // Known once `sensesRead`: its count in the sense-tagged corpus, and whether its
      // register is left out.
      std::uint32_t count = 0;
      bool leftOut = false;
    };
    struct Synonym {
      std::uint32_t textEnd;  // where its text ends in `text`
      bool multiWord;
      // Its commonest part of speech (a WordClass), worked out when first needed.
      std::uint8_t commonest = kUnknownPart;
    };
    bool found = false;  // the entry exists and its meanings could be read
    // The counts and registers come from the senses file, read only when a meaning of
    // the part of speech wanted is there to be left out or weighed.
    bool sensesRead = false;
    std::vector<Meaning> meanings;
    std::vector<Synonym> synonyms;
    std::string text;

    bool empty() const { return !found; }
    std::string_view synonymText(std::size_t k) const;
    std::size_t memoryUse() const;
  };

  bool allows(const RawSynonym& synonym) const;
  // The meanings of the entry `resolved` reaches, read on its first call.
  EntryMeanings& meaningsOf(const Resolved& resolved) const;
  void read(const Resolved& resolved, EntryMeanings* meanings) const;
  void readSenses(std::string_view entry, EntryMeanings* meanings) const;
  // Adds the allowed synonyms of the entry `resolved` reaches to `*candidates`, from the
  // meanings `wanted` names; with `commonest`, the largest count among the meanings
  // taken. False when its meanings cannot be read.
  bool collect(const Resolved& resolved, const Wanted& wanted, Candidates* candidates,
               std::uint32_t* commonest = nullptr) const;
  // Whether synonym k of `meanings` is mostly of the part of speech wanted, or of none.
  bool fits(EntryMeanings& meanings, std::size_t k, WordClass wanted) const;
  // True when a meaning with these usage labels (separated by '|') is of a register the
  // options leave out.
  bool leftOut(std::string_view usage) const;

  const Thesaurus::Impl& impl_;
  ReplacementOptions options_;
  const Tagger* tagger_;
  // The entries read so far, within a budget: a rewrite's common entries are read once.
  static constexpr std::size_t kEntriesBudget = 8 * 1024 * 1024;
  mutable WordCache<EntryMeanings> entries_{kEntriesBudget};
  mutable EntryMeanings reading_;  // the entry being read
  mutable std::vector<SenseBrief> briefs_;  // of the entry being read, from the senses file
};

// ## Case forms

enum class CaseForm { kAsGiven, kCapitalised, kAllCapitals };

// From a word's count of letters and of capitals among them, and whether it starts with
// a capital.
CaseForm caseFormOf(std::size_t letters, std::size_t capitals, bool capitalFirst);
CaseForm caseFormOf(const String& word);

// `text` (UTF-8) in the case form, by the calling thread's culture.
std::string inCase(std::string_view text, CaseForm form);

// ## Words as a text has them

// The words never replaced, compared lower-cased.
class StopWords {
 public:
  // Adds the words of the file at `path`, one a line (a line starting with '#' is a
  // comment), each converted to UTF-8 by `toUtf8` when given; a line it cannot convert
  // is left out. Throws ThesaurusError when the file cannot be read.
  void addFile(const std::string& path, const Converter* toUtf8 = nullptr);
  // `word` is UTF-8.
  bool contains(std::string_view word) const;

 private:
  // Each word lower-cased, held where it never moves, so that the set of views on them
  // finds a word of the text without a string of its own.
  std::deque<std::string> held_;
  std::unordered_set<std::string_view> words_;
};

// The possessive endings, in this order: "'s", "'S", "’s", "’S".
inline constexpr std::string_view kPossessiveEndings[] = {"'s", "'S", "\xE2\x80\x99s", "\xE2\x80\x99S"};

// The possessive ending of `word` (UTF-8): one of kPossessiveEndings after at least one
// more character; empty when it has none.
std::string_view possessiveEnding(std::string_view word);

// The candidates of `word` (UTF-8) where it stands in a text, `ending` its possessive
// ending (possessiveEnding()) or empty: none for a stop word or the possessive of one; a
// possessive whose whole reaches no entry has those of its stem (candidates->ofStem).
// `wordClass` and `tag` as Chooser::candidatesOf takes them.
void candidatesInText(const Chooser& chooser, const StopWords& stopWords, std::string_view word,
                      std::string_view ending, Candidates* candidates,
                      std::optional<WordClass> wordClass = std::nullopt, std::string_view tag = {});

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_REPLACEMENT_H_
