#include "service/rewrite.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "runtime/charset.h"
#include "runtime/culture.h"
#include "service/text_file.h"
#include "service/thesaurus_impl.h"

namespace quorlex {

namespace {

// A word longer than this goes through unchanged and is never held whole.
constexpr std::size_t kMaxWord = 256;
// The resolution of the rate: a word is replaced when a draw below kRateScale falls
// under rate * kRateScale.
constexpr int kRateScale = 1 << 30;
constexpr wchar_t kApostrophe = L'\'';
constexpr wchar_t kRightQuote = 0x2019;  // the typographic apostrophe

// Letters are told by Unicode's classes, whatever the process's locale.
locale_t unicodeLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return made != nullptr ? made : newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  return locale;
}

bool isLetter(wchar_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return iswalpha_l(static_cast<wint_t>(c), unicodeLocale()) != 0;
}

bool isUpper(wchar_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return iswupper_l(static_cast<wint_t>(c), unicodeLocale()) != 0;
}

// The synonyms a word can become, by meaning, kept in one block so that many words can
// be held at a small cost.
class Candidates {
 public:
  bool empty() const { return meanings_ == 0; }
  void clear() {
    ofStem = false;
    inflection = InflectedFrom{};
    ends_.clear();
    meanings_ = 0;
    text_.clear();
    forms_.clear();
  }
  // Starts the next meaning; addSynonym adds to the last one started. A meaning left
  // without synonyms is dropped by the next startMeaning() or by finish().
  void startMeaning() {
    dropEmptyMeaning();
    ends_.insert(ends_.begin() + meanings_, static_cast<std::uint32_t>(ends_.size() - meanings_));
    ++meanings_;
  }
  void addSynonym(std::string_view synonym) {
    text_.append(synonym);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    ++ends_[meanings_ - 1];
  }
  void finish() { dropEmptyMeaning(); }

  // True when the synonyms are those of a possessive's stem, whose ending the
  // replacement keeps.
  bool ofStem = false;

  // For a word found through a base form: the word and that base. Its synonyms are
  // base forms too, each inflected like the word when it is first drawn (most never
  // are), and dropped from the draws when no checked form can be made.
  struct InflectedFrom {
    std::string word;
    std::string base;
  } inflection;

  // A meaning drawn first, each equally likely, then one of its synonyms; for an
  // inflected word, among those that have a form. Empty when none has.
  // REQUIRES: !empty().
  std::string_view draw(Random* random, const WordForms* forms) {
    if (inflection.word.empty()) {
      auto meaning = static_cast<std::size_t>(random->Next(static_cast<int>(meanings_)));
      std::size_t first = begin(meaning);
      return synonym(first + static_cast<std::size_t>(
                                 random->Next(static_cast<int>(ends_[meaning] - first))));
    }
    if (forms_.empty()) forms_.assign(ends_.size() - meanings_, kUntried);
    for (;;) {
      std::size_t chosen = drawFrom(random, &forms_);
      if (chosen == kNone) return {};
      std::string& form = forms_[chosen];
      if (form == kUntried) {
        std::optional<std::string> made =
            forms->inflect(synonym(chosen), inflection.word, inflection.base);
        form = made ? *made : kNoForm;
      }
      if (form != kNoForm) return form;
    }
  }

  std::size_t memoryUse() const {
    std::size_t forms = 0;
    for (const std::string& form : forms_) forms += sizeof(std::string) + form.size();
    return sizeof(*this) + ends_.size() * sizeof(std::uint32_t) + text_.size() +
           inflection.word.size() + inflection.base.size() + forms;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // A form not made yet, and a synonym that has none; no form is either.
  static inline const std::string kUntried = std::string(1, '\0');
  static inline const std::string kNoForm = std::string(2, '\0');

  std::size_t begin(std::size_t meaning) const { return meaning == 0 ? 0 : ends_[meaning - 1]; }

  // Synonym k's text.
  std::string_view synonym(std::size_t k) const {
    std::size_t at = meanings_ + k;
    std::uint32_t start = at == meanings_ ? 0 : ends_[at - 1];
    return std::string_view(text_).substr(start, ends_[at] - start);
  }

  // The index of a synonym drawn as draw() says, leaving out those `forms` marks as
  // having no form; kNone when every one is.
  std::size_t drawFrom(Random* random, const std::vector<std::string>* forms) const {
    auto usable = [&](std::size_t k) { return (*forms)[k] != kNoForm; };
    std::size_t live = 0;
    for (std::size_t m = 0; m < meanings_; ++m) {
      for (std::size_t k = begin(m); k < ends_[m]; ++k) {
        if (usable(k)) {
          ++live;
          break;
        }
      }
    }
    if (live == 0) return kNone;
    auto pick = static_cast<std::size_t>(random->Next(static_cast<int>(live)));
    for (std::size_t m = 0; m < meanings_; ++m) {
      std::size_t count = 0;
      for (std::size_t k = begin(m); k < ends_[m]; ++k) count += usable(k) ? 1 : 0;
      if (count == 0 || pick-- != 0) continue;
      auto which = static_cast<std::size_t>(random->Next(static_cast<int>(count)));
      for (std::size_t k = begin(m);; ++k) {
        if (usable(k) && which-- == 0) return k;
      }
    }
    return kNone;
  }

  void dropEmptyMeaning() {
    if (meanings_ == 0) return;
    std::uint32_t before = meanings_ == 1 ? 0 : ends_[meanings_ - 2];
    if (ends_[meanings_ - 1] != before) return;
    ends_.erase(ends_.begin() + meanings_ - 1);
    --meanings_;
  }

  // Where each meaning's synonyms end among all synonyms, then where each synonym ends
  // in text_: one block, since a draw reads both.
  std::vector<std::uint32_t> ends_;
  std::uint32_t meanings_ = 0;
  std::string text_;  // every synonym, one after another
  std::vector<std::string> forms_;  // for an inflected word: each synonym's form
};

// The part of speech an English inflection belongs to, as the English thesaurus labels
// its meanings; empty when any will do.
std::vector<std::string_view> labelsFor(Inflection inflection) {
  switch (inflection) {
    case Inflection::kPast:
    case Inflection::kGerund:
      return {"(verb)"};
    case Inflection::kComparative:
    case Inflection::kSuperlative:
      return {"(adj)", "(adv)"};
    default:
      return {};
  }
}

// Which synonyms a word can become: the kinds, senses and inflections that options
// allow, from the word's entry or a base form's.
class Chooser {
 public:
  Chooser(const Thesaurus& thesaurus, const ReplacementOptions& options)
      : impl_(thesaurus.impl()), options_(options) {}

  // The candidates for `word` (UTF-8, as in the text) in `*candidates`, in the word's
  // inflection; empty when it has none.
  void candidatesOf(std::string_view word, Candidates* candidates, bool useForms = true) const {
    candidates->clear();
    // The entry's meanings straight away: a lookup of a word that is none costs what
    // asking whether it is one would.
    if (collect(word, {}, false, candidates)) return;
    std::string lower = lowerUtf8(word);
    if (lower != word && collect(lower, {}, false, candidates)) return;
    const WordForms* forms = impl_.forms();
    if (!useForms || forms == nullptr || !forms->canInflect()) return;
    for (const std::string& base : impl_.formEntries(word)) {
      Inflection inflection = forms->inflection(lower, base);
      std::vector<std::string_view> labels = forms->english() ? labelsFor(inflection)
                                                              : std::vector<std::string_view>();
      collect(base, labels, true, candidates);
      if (!candidates->empty()) {
        candidates->inflection = {lower, base};
        return;
      }
    }
  }

 private:
  bool allows(const RawSynonym& synonym) const {
    if (synonym.text.empty()) return false;
    if (synonym.kind.empty()) return true;
    if (synonym.kind == "similar term" || synonym.kind == "related term") return options_.related;
    if (synonym.kind == "generic term") return options_.generic;
    return false;
  }

  static bool startsUpper(std::string_view text) {
    return !text.empty() && text[0] >= 'A' && text[0] <= 'Z';
  }

  // Adds the allowed synonyms of the entry `entry` to `*candidates`, from the meanings
  // with one of `labels` (any when empty). False when `entry` is no entry.
  bool collect(std::string_view entry, const std::vector<std::string_view>& labels, bool inflecting,
               Candidates* candidates) const {
    // One reference captured, so that the visitor needs no memory of its own.
    struct Collecting {
      const Chooser& chooser;
      std::string_view entry;
      const std::vector<std::string_view>& labels;
      bool inflecting;
      Candidates* candidates;
    } collecting{*this, entry, labels, inflecting, candidates};
    bool found = impl_.visitMeanings(entry, [&collecting](const RawMeaning& meaning) {
      return collecting.chooser.collectMeaning(meaning, collecting.entry, collecting.labels,
                                               collecting.inflecting, collecting.candidates);
    });
    candidates->finish();
    return found;
  }

  // Adds one meaning's allowed synonyms; false when no further meaning is wanted.
  bool collectMeaning(const RawMeaning& meaning, std::string_view entry,
                      const std::vector<std::string_view>& labels, bool inflecting,
                      Candidates* candidates) const {
    if (!labels.empty() && std::find(labels.begin(), labels.end(), meaning.label) == labels.end()) {
      return true;
    }
    candidates->startMeaning();
    for (int k = 0; k < meaning.count; ++k) {
      RawSynonym synonym = meaning.synonym(k);
      if (!allows(synonym)) continue;
      bool multiWord = synonym.text.find(' ') != std::string_view::npos;
      if (multiWord && (options_.single || inflecting)) continue;
      // A name among the synonyms of a common word ("Robert Brown" for "brown") is
      // another thing altogether.
      if (startsUpper(synonym.text) && !startsUpper(entry)) continue;
      scratch_.clear();
      impl_.toUtf8(synonym.text, &scratch_);
      candidates->addSynonym(scratch_);
    }
    return options_.sense != Sense::kFirst;
  }

  const Thesaurus::Impl& impl_;
  ReplacementOptions options_;
  mutable std::string scratch_;
};

enum class CaseForm { kAsGiven, kCapitalised, kAllCapitals };

// From a word's count of letters and of capitals among them, and whether it starts with
// a capital.
CaseForm caseFormOf(std::size_t letters, std::size_t capitals, bool capitalFirst) {
  if (letters > 1 && capitals == letters) return CaseForm::kAllCapitals;
  return capitalFirst ? CaseForm::kCapitalised : CaseForm::kAsGiven;
}

CaseForm caseFormOf(const String& word) {
  std::size_t capitals = 0;
  std::size_t letters = 0;
  for (wchar_t c : word) {
    if (!isLetter(c)) continue;
    ++letters;
    capitals += isUpper(c) ? 1 : 0;
  }
  return caseFormOf(letters, capitals, !word.empty() && isUpper(word.front()));
}

// `text` (UTF-8) in the case form, by the calling thread's culture.
std::string inCase(std::string_view text, CaseForm form) {
  if (form == CaseForm::kAsGiven || text.empty()) return std::string(text);
  String wide = utf8ToWide(text);
  const Culture& culture = currentCulture();
  if (form == CaseForm::kCapitalised) {
    wide[0] = culture.toUpper(String(1, wide[0]))[0];
  } else {
    wide = culture.toUpper(wide);
  }
  return wideToUtf8(wide);
}

// The words met so far and what each can become. A text's common words come back
// millions of times, so a hit costs one probe of a flat table and reads one entry. The
// table starts again empty when its entries take more than kBudget bytes.
class WordCache {
 public:
  static constexpr std::size_t kBudget = 16 * 1024 * 1024;

  WordCache() : slots_(kFirstSlots) {}

  // What `word` can become, or null when it has not been added. Valid until add().
  Candidates* find(std::string_view word, std::size_t hash) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      if (slot.hash == fingerprint(hash)) {
        Entry& entry = entries_[slot.entry - 1];
        if (entry.word == word) return &entry.candidates;
      }
    }
  }

  // Adds `word`, which find() did not find. Valid until the next add().
  Candidates& add(std::string_view word, std::size_t hash, const Candidates& candidates) {
    std::size_t cost = sizeof(Entry) + 2 * sizeof(Slot) + word.size() + candidates.memoryUse();
    if (bytes_ + cost > kBudget) {
      entries_.clear();
      std::fill(slots_.begin(), slots_.end(), Slot{});
      bytes_ = 0;
    }
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    bytes_ += cost;
    entries_.push_back(Entry{std::string(word), candidates});
    place(hash, static_cast<std::uint32_t>(entries_.size()));
    return entries_.back().candidates;
  }

 private:
  static constexpr std::size_t kFirstSlots = 1 << 12;

  struct Entry {
    std::string word;
    Candidates candidates;
  };
  struct Slot {
    std::uint32_t hash = 0;   // fingerprint() of the word's hash
    std::uint32_t entry = 0;  // 1 + the index in entries_; 0 for a free slot
  };

  // The high bits, which the slot's index does not already tell apart.
  static std::uint32_t fingerprint(std::size_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
  }

  void place(std::size_t hash, std::uint32_t entry) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{fingerprint(hash), entry};
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry != 0) {
        place(std::hash<std::string_view>()(entries_[slot.entry - 1].word), slot.entry);
      }
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::vector<Entry> entries_;
  std::size_t bytes_ = 0;
};

bool isMultibyte(const std::string& charset) {
  // A character set that needs more than one byte for any of these is not read byte by
  // byte.
  static const wchar_t kSamples[] = {0xE9, 0x0410, 0x05D0, 0x3042, 0x4E00};
  std::optional<Converter> converter = Converter::open(kWideCharset, charset, Converter::Failure::kReject);
  if (!converter) return false;
  for (wchar_t sample : kSamples) {
    std::string bytes;
    if (converter->convert(std::string_view(reinterpret_cast<const char*>(&sample), sizeof sample), &bytes) &&
        bytes.size() > 1) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string randomSynonym(const Thesaurus& thesaurus, std::string_view word, Random* random,
                          const ReplacementOptions& options) {
  Chooser chooser(thesaurus, options);
  Candidates candidates;
  chooser.candidatesOf(word, &candidates);
  if (candidates.empty()) return std::string(word);
  std::string_view synonym = candidates.draw(random, thesaurus.impl().forms());
  if (synonym.empty()) return std::string(word);
  return inCase(synonym, caseFormOf(utf8ToWide(word)));
}

// ## The engine

class Rewriter::Engine {
 public:
  Engine(const Thesaurus& thesaurus, const RewriteOptions& options, Random random)
      : chooser_(thesaurus, options),
        forms_(thesaurus.impl().forms()),
        options_(options),
        random_(std::move(random)),
        threshold_(static_cast<int>(options.rate * kRateScale)) {
    if (!(options.rate >= 0.0 && options.rate <= 1.0)) {
      throw std::invalid_argument("the rate must be from 0 to 1");
    }
    utf8_ = options.charset.empty() || isUtf8(options.charset);
    if (!utf8_) {
      multibyte_ = isMultibyte(options.charset);
      toUtf8_ = Converter::open(options.charset, "UTF-8", Converter::Failure::kReject);
      fromUtf8_ = Converter::open("UTF-8", options.charset, Converter::Failure::kReject);
      std::optional<Converter> toWide =
          Converter::open(options.charset, kWideCharset, Converter::Failure::kReject);
      if (!toUtf8_ || !fromUtf8_ || !toWide) {
        throw std::invalid_argument("unknown character set '" + options.charset + "'");
      }
      toWide_ = toWide;
      for (int byte = 0; byte < 256; ++byte) {
        char c = static_cast<char>(byte);
        std::string wide;
        byteChar_[byte] = toWide->convert(std::string_view(&c, 1), &wide) && wide.size() == sizeof(wchar_t)
                              ? *reinterpret_cast<const wchar_t*>(wide.data())
                              : -1;
      }
    }
    if (options.stopList && !thesaurus.stopListPath().empty()) addStopWords(thesaurus.stopListPath(), true);
    for (const std::string& file : options.stopFiles) addStopWords(file, utf8_);
  }

  void write(std::string_view text, std::string* out) {
    out_ = out;
    if (held_.empty()) {
      held_.assign(text.substr(scan(text, false)));
      return;
    }
    held_.append(text);
    held_.erase(0, scan(held_, false));
  }

  void finish(std::string* out) {
    out_ = out;
    scan(held_, true);
    held_.clear();
    endWord();
    sentenceStart_ = true;
    newline_ = false;
  }

 private:
  void addStopWords(const std::string& path, bool utf8) {
    std::string text = readTextFile(path);
    forEachLine(text, [&](std::string_view line) {
      if (line.empty() || line.front() == '#') return;
      std::string word;
      if (utf8) {
        word = std::string(line);
      } else if (!toUtf8_->convert(line, &word)) {
        return;
      }
      stopWords_.insert(lowerUtf8(word));
    });
  }

  // Takes the characters of `text`; returns how many bytes it took. Without `end`, a
  // character cut off at the end is left for the next call.
  std::size_t scan(std::string_view text, bool end) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
      // Runs of ASCII, most of any text, are taken whole.
      if (p[i] < 0x80 && (utf8_ || byteChar_[p[i]] == p[i])) {
        std::size_t j = i + 1;
        if (isLetter(p[i])) {
          while (j < size && p[j] < 0x80 && isLetter(p[j])) ++j;
          letters(text.substr(i, j - i));
          i = j;
          continue;
        }
        if (p[i] != '\'') {
          while (j < size && p[j] < 0x80 && !isLetter(p[j]) && p[j] != '\'') ++j;
          others(text.substr(i, j - i));
          i = j;
          continue;
        }
      }
      wchar_t wide = 0;
      int length;
      if (utf8_) {
        length = decodeUtf8(p + i, size - i, &wide);
        if (length == 0) {
          if (!end) break;
          length = -1;
        }
      } else if (multibyte_ && p[i] >= 0x80) {
        length = multibyteCharacter(p + i, size - i, end, &wide);
        if (length == 0) break;
      } else {
        length = byteChar_[p[i]] < 0 ? -1 : 1;
        wide = static_cast<wchar_t>(byteChar_[p[i]]);
      }
      std::size_t taken = length > 0 ? static_cast<std::size_t>(length) : 1;
      std::string_view bytes = text.substr(i, taken);
      if (length > 0 && isLetter(wide)) {
        letter(bytes, wide);
      } else if (length > 0 && (wide == kApostrophe || wide == kRightQuote) && inWord() &&
                 apostrophe_.empty()) {
        // Part of the word only when a letter follows: "don't", "Licensor's".
        apostrophe_.assign(bytes);
        apostropheChar_ = wide;
      } else {
        other(bytes, length > 0 ? wide : L'\uFFFD');
      }
      i += taken;
    }
    return i;
  }

  // The length of the character at `p` in a multibyte character set other than UTF-8:
  // the fewest bytes that make one character; 0 when it needs bytes not read yet; -1
  // when the byte at `p` begins none.
  int multibyteCharacter(const unsigned char* p, std::size_t size, bool end, wchar_t* wide) const {
    constexpr std::size_t kLongest = 4;
    std::string converted;
    for (std::size_t length = 1; length <= kLongest && length <= size; ++length) {
      converted.clear();
      if (toWide_->convert(std::string_view(reinterpret_cast<const char*>(p), length), &converted) &&
          converted.size() == sizeof(wchar_t)) {
        std::memcpy(wide, converted.data(), sizeof(wchar_t));
        return static_cast<int>(length);
      }
    }
    return size < kLongest && !end ? 0 : -1;
  }

  bool inWord() const { return !wordBytes_.empty() || longWord_; }

  // An apostrophe held after the word is part of it, now that a letter follows.
  void takeApostrophe() {
    if (apostrophe_.empty()) return;
    appendToWord(apostrophe_, apostropheChar_);
    apostrophe_.clear();
  }

  void letter(std::string_view bytes, wchar_t wide) {
    takeApostrophe();
    appendToWord(bytes, wide);
  }

  // A run of ASCII letters.
  void letters(std::string_view run) {
    takeApostrophe();
    if (!longWord_ && wordBytes_.size() + run.size() <= kMaxWord) {
      if (wordBytes_.empty()) firstUpper_ = run[0] >= 'A' && run[0] <= 'Z';
      wordBytes_.append(run);
      for (char c : run) upperCount_ += c >= 'A' && c <= 'Z' ? 1 : 0;
      letterCount_ += run.size();
      lastChars_[0] = run.size() > 1 ? static_cast<wchar_t>(run[run.size() - 2]) : lastChars_[1];
      lastChars_[1] = static_cast<wchar_t>(run.back());
      return;
    }
    for (char c : run) appendToWord(std::string_view(&c, 1), static_cast<wchar_t>(c));
  }

  // A run of ASCII characters that are neither letters nor apostrophes.
  void others(std::string_view run) {
    endWord();
    out_->append(run);
    for (char c : run) note(static_cast<wchar_t>(c));
  }

  void appendToWord(std::string_view bytes, wchar_t wide) {
    if (!longWord_ && wordBytes_.size() + bytes.size() <= kMaxWord) {
      bool upper = isUpper(wide);
      if (wordBytes_.empty()) firstUpper_ = upper;
      wordBytes_.append(bytes);
      if (isLetter(wide)) {
        ++letterCount_;
        upperCount_ += upper ? 1 : 0;
      }
      lastChars_[0] = lastChars_[1];
      lastChars_[1] = wide;
      return;
    }
    // Letters past the longest word that is looked up: the word so far and the rest of
    // it go out as they are.
    if (!longWord_) {
      out_->append(wordBytes_);
      clearWord();
      longWord_ = true;
    }
    out_->append(bytes);
  }

  void other(std::string_view bytes, wchar_t wide) {
    endWord();
    out_->append(bytes);
    note(wide);
  }

  // Where sentences start: after '.', '!' or '?', and after an empty line.
  void note(wchar_t wide) {
    if (wide == L'.' || wide == L'!' || wide == L'?') {
      sentenceStart_ = true;
    } else if (wide == L'\n') {
      if (newline_) sentenceStart_ = true;
      newline_ = true;
    } else if (wide != L' ' && wide != L'\t' && wide != L'\r' &&
               (wide < 0x80 || !iswspace_l(static_cast<wint_t>(wide), unicodeLocale()))) {
      newline_ = false;
    }
  }

  // Ends the word at hand, if any; an apostrophe held after it was no part of it.
  void endWord() {
    if (inWord()) {
      if (longWord_) {
        longWord_ = false;
      } else {
        out_->append(replacementOrWord());
        clearWord();
      }
      sentenceStart_ = false;
      newline_ = false;
    }
    out_->append(apostrophe_);
    apostrophe_.clear();
  }

  // The word at hand as it goes out: a synonym, or its own bytes.
  std::string replacementOrWord() {
    if (threshold_ == 0) return wordBytes_;
    CaseForm form = caseFormOf(letterCount_, upperCount_, firstUpper_);
    if (form != CaseForm::kAsGiven && !sentenceStart_ && !options_.names) return wordBytes_;
    Candidates& candidates = candidatesOfWord();
    if (candidates.empty()) return wordBytes_;
    if (options_.rate < 1.0 && random_.Next(kRateScale) >= threshold_) return wordBytes_;
    std::string_view drawn = candidates.draw(&random_, forms_);
    if (drawn.empty()) return wordBytes_;
    std::string synonym = inCase(drawn, form);
    if (candidates.ofStem) synonym += possessiveEnding_;
    if (utf8_) return synonym;
    std::string converted;
    return fromUtf8_->convert(synonym, &converted) ? converted : wordBytes_;
  }

  Candidates& candidatesOfWord() {
    std::size_t hash = std::hash<std::string_view>()(wordBytes_);
    possessiveEnding_ = possessiveEndingOf();
    if (Candidates* found = cache_.find(wordBytes_, hash)) return *found;
    std::string word;
    if (utf8_) {
      word = wordBytes_;
    } else if (!toUtf8_->convert(wordBytes_, &word)) {
      word.clear();
    }
    scratch_.clear();
    if (!word.empty()) {
      std::string_view stem = std::string_view(word).substr(0, word.size() - possessiveEnding_.size());
      bool stop = stopWords_.count(lowerUtf8(word)) != 0 ||
                  (stem.size() != word.size() && stopWords_.count(lowerUtf8(stem)) != 0);
      if (!stop) {
        // A possessive whose whole is no entry is replaced through its stem.
        chooser_.candidatesOf(word, &scratch_, possessiveEnding_.empty());
        if (scratch_.empty() && !possessiveEnding_.empty()) {
          chooser_.candidatesOf(stem, &scratch_);
          scratch_.ofStem = true;
        }
      }
    }
    return cache_.add(wordBytes_, hash, scratch_);
  }

  // "'s" (or "’s") when the word ends so and its stem is the part to replace; else empty.
  std::string possessiveEndingOf() const {
    if (letterCount_ < 2 || (lastChars_[1] != L's' && lastChars_[1] != L'S') ||
        (lastChars_[0] != kApostrophe && lastChars_[0] != kRightQuote)) {
      return std::string();
    }
    std::string ending = lastChars_[0] == kApostrophe ? "'" : "\xE2\x80\x99";
    ending += static_cast<char>(lastChars_[1]);
    return ending;
  }

  void clearWord() {
    wordBytes_.clear();
    letterCount_ = 0;
    upperCount_ = 0;
    firstUpper_ = false;
    lastChars_[0] = lastChars_[1] = 0;
  }

  Chooser chooser_;
  const WordForms* forms_;
  RewriteOptions options_;
  Random random_;
  int threshold_;
  bool utf8_ = true;
  bool multibyte_ = false;  // a multibyte character set other than UTF-8
  std::optional<Converter> toWide_;
  std::optional<Converter> toUtf8_;
  std::optional<Converter> fromUtf8_;
  std::int32_t byteChar_[256] = {};  // each byte's character, or -1, for a one-byte set
  std::unordered_set<std::string> stopWords_;

  std::string* out_ = nullptr;
  std::string held_;  // bytes not yet scanned: a character cut at a piece's end
  std::string wordBytes_;
  // What the word's case form and ending need to know of its characters.
  std::size_t letterCount_ = 0;
  std::size_t upperCount_ = 0;
  bool firstUpper_ = false;
  wchar_t lastChars_[2] = {};
  bool longWord_ = false;
  std::string apostrophe_;  // an apostrophe after a word, until the next character
  wchar_t apostropheChar_ = 0;
  std::string possessiveEnding_;
  bool sentenceStart_ = true;
  bool newline_ = false;  // the last character that was no blank was a line end

  WordCache cache_;
  Candidates scratch_;
};

Rewriter::Rewriter(const Thesaurus& thesaurus, const RewriteOptions& options, Random random)
    : engine_(std::make_unique<Engine>(thesaurus, options, std::move(random))) {}
Rewriter::~Rewriter() = default;
Rewriter::Rewriter(Rewriter&&) noexcept = default;
Rewriter& Rewriter::operator=(Rewriter&&) noexcept = default;

void Rewriter::write(std::string_view text, std::string* out) { engine_->write(text, out); }
void Rewriter::finish(std::string* out) { engine_->finish(out); }

std::string Rewriter::rewrite(std::string_view text) {
  std::string out;
  write(text, &out);
  finish(&out);
  return out;
}

}  // namespace quorlex
