// Word forms: the base forms of an inflected word, and a base inflected like another
// word. English takes its bases from WordNet's detachment rules and irregular forms,
// every other language from Hunspell's stems; the forms the rewrite makes are checked
// with Hunspell in every language. All text is UTF-8.
#ifndef QUORLEX_SERVICE_WORD_FORMS_H_
#define QUORLEX_SERVICE_WORD_FORMS_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/charset.h"
#include "service/word_cache.h"

class Hunspell;

namespace quorlex {

class Tagger;

// A Hunspell dictionary, PREFIX.aff and PREFIX.dic, behind a UTF-8 interface. Hunspell
// keeps state between calls, so calls take turns; all members may be called from any
// number of threads.
class HunspellDictionary {
 public:
  // Throws ThesaurusError when either file is missing or unreadable, or the character
  // set its SET line names is unknown.
  explicit HunspellDictionary(const std::string& prefix);
  ~HunspellDictionary();
  // Neither copyable nor movable: it owns the dictionary and the lock around it.
  HunspellDictionary(const HunspellDictionary&) = delete;
  HunspellDictionary& operator=(const HunspellDictionary&) = delete;

  // True when `word` is a correct word of the dictionary.
  bool spell(std::string_view word) const;
  // Every stem Hunspell gives, prefixes stripped too, in its order.
  std::vector<std::string> stems(std::string_view word) const;
  // The stems reached by suffix rules alone (no prefix stripped), in Hunspell's order.
  std::vector<std::string> suffixStems(std::string_view word) const;
  // The values of the "po:" fields of the analyses of `word` whose stem is `stem`, in
  // Hunspell's order; empty for a dictionary whose entries have none (Debian's de_DE,
  // pl_PL and en_US among them).
  std::vector<std::string> partsOfSpeech(std::string_view word, std::string_view stem) const;

  const std::string& prefix() const { return prefix_; }

 private:
  // `word` in the dictionary's character set; nullopt when it has no place there.
  std::optional<std::string> toDictionary(std::string_view word) const;
  std::string fromDictionary(const std::string& text) const;

  std::string prefix_;
  std::unique_ptr<Hunspell> hunspell_;
  std::optional<Converter> toDictionary_;
  std::optional<Converter> fromDictionary_;
  // What spell said of a word: the memo holds nothing of its own for a word it rejects.
  struct Spelling {
    bool correct = false;
    bool empty() const { return !correct; }
    std::size_t memoryUse() const { return sizeof(Spelling); }
  };
  // What spell said of the words asked, of about 16K of them (then forgotten all at
  // once): a rewrite makes the same forms of a synonym again and again, and Hunspell
  // takes thousands of instructions to check one. Held under lock_.
  static constexpr std::size_t kSpelledBudget = 1 << 20;
  mutable WordCache<Spelling> spelled_{kSpelledBudget};
  mutable std::mutex lock_;
};

// English irregular forms: each form with its part of speech and its bases ("ran" is a
// verb form of "run"; "axes" a noun form of "ax" and "axis").
class IrregularForms {
 public:
  enum class Part { kNoun, kVerb, kAdjective, kAdverb };
  struct Base {
    Part part;
    std::string word;
  };

  // Reads a forms file: lines "FORM<TAB>PART<TAB>BASE[<TAB>BASE...]" with PART one of
  // n, v, a, r, after a first line "# quorlex irregular forms 1"; '_' in a word stands
  // for a space. Throws ThesaurusError when it cannot be read or is no forms file.
  static IrregularForms readFile(const std::string& path);
  // Reads WordNet's noun.exc, verb.exc, adj.exc and adv.exc in `wordNetDir`. Throws
  // ThesaurusError when one cannot be read.
  static IrregularForms readWordNet(const std::string& wordNetDir);

  // The bases of `form`, in the order of the parts above; empty when it has none.
  const std::vector<Base>& bases(std::string_view form) const;
  // The forms whose base `base` is, of any part, in the order read; empty when none.
  const std::vector<std::string>& formsOf(std::string_view base) const;

  // The forms file's text, as readFile reads it.
  std::string toFileText() const;

  IrregularForms() = default;
  // Movable, not copyable: its tables view words it holds.
  IrregularForms(IrregularForms&&) = default;
  IrregularForms& operator=(IrregularForms&&) = default;
  IrregularForms(const IrregularForms&) = delete;
  IrregularForms& operator=(const IrregularForms&) = delete;

 private:
  void add(std::string form, Part part, std::string base);

  // A word and its hash, which the bits below and the tables both take: it is computed
  // once for each word looked up, and no string is built for it.
  struct Key {
    std::string_view word;
    std::size_t hash;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const { return key.hash; }
  };
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const { return a.word == b.word; }
  };
  static Key keyOf(std::string_view word) { return Key{word, std::hash<std::string_view>()(word)}; }

  // A bit for each form's hash and each base's, so that the many words that have no
  // irregular form, or are the base of none, are told so from a few cached lines, not a
  // look into the tables.
  class HashBits {
   public:
    void add(const Key& key) { bits_[slot(key) / 64] |= std::uint64_t{1} << (slot(key) % 64); }
    bool mayHave(const Key& key) const { return (bits_[slot(key) / 64] >> (slot(key) % 64) & 1) != 0; }

   private:
    static constexpr std::size_t kBits = 1 << 16;
    static std::size_t slot(const Key& key) { return key.hash % kBits; }
    std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(kBits / 64);
  };

  // Every form and base once, where the tables' keys point: a word stays in its place.
  std::deque<std::string> words_;
  std::unordered_map<Key, std::vector<Base>, KeyHash, KeyEqual> forms_;
  std::unordered_map<Key, std::vector<std::string>, KeyHash, KeyEqual> formsOfBase_;
  HashBits hasForm_;
  HashBits hasBase_;
};

// The parts of speech a word form can have ("ran" a verb, "houses" a noun or a verb);
// empty when nothing is known.
class PartsOfSpeech {
 public:
  using Part = IrregularForms::Part;

  constexpr PartsOfSpeech() = default;
  constexpr PartsOfSpeech(std::initializer_list<Part> parts) {
    for (Part part : parts) add(part);
  }

  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool has(Part part) const { return (bits_ & bit(part)) != 0; }
  constexpr void add(Part part) { bits_ = static_cast<std::uint8_t>(bits_ | bit(part)); }
  constexpr void add(PartsOfSpeech parts) { bits_ = static_cast<std::uint8_t>(bits_ | parts.bits_); }

  friend bool operator==(PartsOfSpeech a, PartsOfSpeech b) { return a.bits_ == b.bits_; }
  friend bool operator!=(PartsOfSpeech a, PartsOfSpeech b) { return a.bits_ != b.bits_; }

 private:
  static constexpr std::uint8_t bit(Part part) { return static_cast<std::uint8_t>(1u << static_cast<int>(part)); }

  std::uint8_t bits_ = 0;
};

// The part of speech a thesaurus's meaning label or a Hunspell "po:" field names, with
// or without its parentheses, in any case: the English thesaurus's "(noun)", "(verb)",
// "(adj)", "(adv)", their longer names ("adjective"), the Polish thesaurus's "(rzecz.)",
// "(czas.)", "(przym.)", "(przysł.)", the German and French names. nullopt for any
// other label ("(präp)", none at all): such a meaning is of no known part.
std::optional<IrregularForms::Part> partNamed(std::string_view name);

// What the rewrite needs to keep a word's inflection: the entry it was found under and
// how it was inflected from it.
enum class Inflection {
  kNone,        // the word is its own base
  kPlural,      // noun plural or verb third person: "houses", "jumps"
  kPast,        // past tense or participle: "jumped", "ran"
  kGerund,      // "jumping"
  kComparative, // "happier", "better"
  kSuperlative, // "happiest", "best"
  kOther,       // a form of another language, or none of the above
};

// True for English ("en", "en_US", ...): its forms follow WordNet's rules.
bool isEnglish(std::string_view language);

class WordForms {
 public:
  // `language` as ThesaurusOptions names it; `irregular` only for English (may be
  // null); `dictionary` may be null.
  WordForms(std::string language, std::unique_ptr<IrregularForms> irregular,
            std::unique_ptr<HunspellDictionary> dictionary);
  ~WordForms();
  WordForms(const WordForms&) = delete;
  WordForms& operator=(const WordForms&) = delete;

  bool english() const { return english_; }
  bool canInflect() const { return dictionary_ != nullptr; }

  // The candidate base forms of `word` (UTF-8, as it appears in text), most likely first,
  // those for which `isEntry` holds (called with each candidate; the caller also tries
  // a lower-cased one). The word itself is never among them.
  std::vector<std::string> baseForms(std::string_view word,
                                     const std::function<bool(const std::string&)>& isEntry) const;

  // How `word` is inflected from `base`, one of its base forms.
  Inflection inflection(std::string_view word, std::string_view base) const;

  // The parts of speech `word` can have as a form of `base`, one of its base forms, by
  // the morphology that gave the base. English: the exception lists that give it
  // ("ran" verb; "better" adjective and adverb), else the rules that do: "-ed" and
  // "-ing" only verbs take, "-er" and "-est" only adjectives and adverbs, "-men" and the
  // possessive only nouns, "-s" and "-es" nouns and verbs. Other languages:
  // Hunspell's "po:" fields for that stem, where the dictionary has them. Empty when
  // nothing tells.
  PartsOfSpeech partsOf(std::string_view word, std::string_view base) const;

  // `synonym` inflected as `word` is from `base`, checked to be a correct word whose base
  // is `synonym`; nullopt when no such form can be made. The first the rules make; with
  // `tagger` and `word`'s Penn tag where it stands (English), the synonym's irregular
  // forms are tried too, and the first form the tagger's corpus has under that tag is
  // taken before the others: "led" (not "leaded") and "took" (not "taken") for a past
  // tense. A `word` tagged VBD or VBN that is its own `base` ("put") takes the synonym's
  // past form of that tag, or the synonym itself where the corpus has it so ("set").
  std::optional<std::string> inflect(std::string_view synonym, std::string_view word, std::string_view base,
                                     const Tagger* tagger = nullptr, std::string_view tag = {}) const;

 private:
  // True when `base` is a base of the English `word` by the irregular forms or the rules.
  bool hasEnglishBase(std::string_view word, std::string_view base) const;

  std::string language_;
  bool english_;
  std::unique_ptr<IrregularForms> irregular_;
  std::unique_ptr<HunspellDictionary> dictionary_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_WORD_FORMS_H_
