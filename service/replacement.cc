#include "service/replacement.h"

#include <algorithm>
#include <cstring>

#include "runtime/charset.h"
#include "runtime/culture.h"
#include "service/letters.h"
#include "service/text_file.h"

namespace quorlex {

// ## Options

std::optional<Sense> parseSense(std::string_view name) {
  for (Sense sense : {Sense::kFirst, Sense::kAny}) {
    if (name == senseName(sense)) return sense;
  }
  return std::nullopt;
}

const char* senseName(Sense sense) { return sense == Sense::kFirst ? "first" : "any"; }

std::optional<Register> parseRegister(std::string_view name) {
  for (Register usage : {Register::kStandard, Register::kAny}) {
    if (name == registerName(usage)) return usage;
  }
  return std::nullopt;
}

const char* registerName(Register usage) { return usage == Register::kStandard ? "standard" : "any"; }

ReplacementOptions ReplacementOptions::forWordAlone() {
  ReplacementOptions options;
  options.related = true;
  options.sense = Sense::kAny;
  options.usage = Register::kAny;
  return options;
}

// ## Candidates

Candidates::Candidates(const Candidates& other) { copyFrom(other); }

Candidates& Candidates::operator=(const Candidates& other) {
  if (this != &other) {
    // The copy is made before the old bytes go, so that a failed one leaves them.
    Candidates copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Candidates::Candidates(Candidates&& other) noexcept { moveFrom(other); }

Candidates& Candidates::operator=(Candidates&& other) noexcept {
  if (this != &other) {
    release();
    moveFrom(other);
  }
  return *this;
}

void Candidates::copyFrom(const Candidates& other) {
  static_assert(sizeof(Candidates) == kValueSize, "the fields before the bytes take 32 bytes");
  ofStem = other.ofStem;
  if (other.inflection_ != nullptr) inflection_ = std::make_unique<const InflectedFrom>(*other.inflection_);
  resize(other.size_);
  std::memcpy(bytes(), other.bytes(), size_);
  meanings_ = other.meanings_;
  synonyms_ = other.synonyms_;
  formsAt_ = other.formsAt_;
  formsMissing_ = other.formsMissing_;
}

void Candidates::moveFrom(Candidates& other) {
  ofStem = other.ofStem;
  inflection_ = std::move(other.inflection_);
  meanings_ = other.meanings_;
  synonyms_ = other.synonyms_;
  size_ = other.size_;
  formsAt_ = other.formsAt_;
  formsMissing_ = other.formsMissing_;
  if (size_ <= kHeldInPlace) {
    std::memcpy(inPlace_, other.inPlace_, size_);
  } else {
    block_ = other.block_;
  }
  other.size_ = 0;
  other.clear();
}

void Candidates::release() {
  if (size_ > kHeldInPlace) delete[] block_;
  size_ = 0;
}

namespace {

// The room bytes of `size` take beyond `inPlace`: a power of two, so that it is known from
// the size alone and grows by doubling.
std::size_t roomFor(std::size_t size, std::size_t inPlace) {
  if (size <= inPlace) return inPlace;
  std::size_t room = 2 * inPlace;
  while (room < size) room *= 2;
  return room;
}

}  // namespace

void Candidates::resize(std::size_t size) {
  std::size_t room = roomFor(size_, kHeldInPlace);
  if (roomFor(size, kHeldInPlace) == room) {
    size_ = static_cast<std::uint32_t>(size);
    return;
  }
  std::size_t kept = std::min<std::size_t>(size_, size);
  if (size <= kHeldInPlace) {
    char* block = block_;
    std::memcpy(inPlace_, block, kept);
    delete[] block;
  } else {
    char* block = new char[roomFor(size, kHeldInPlace)];
    std::memcpy(block, bytes(), kept);
    if (size_ > kHeldInPlace) delete[] block_;
    block_ = block;
  }
  size_ = static_cast<std::uint32_t>(size);
}

void Candidates::insert(std::size_t offset, std::size_t count) {
  std::size_t moved = size_ - offset;
  resize(size_ + count);
  char* at = bytes() + offset;
  std::memmove(at + count, at, moved);
}

void Candidates::erase(std::size_t offset, std::size_t count) {
  char* at = bytes() + offset;
  std::memmove(at, at + count, size_ - offset - count);
  resize(size_ - count);
}

void Candidates::setWordAt(std::size_t offset, std::uint32_t word) {
  std::memcpy(bytes() + offset, &word, sizeof word);
}

void Candidates::clear() {
  ofStem = false;
  inflection_.reset();
  meanings_ = 0;
  synonyms_ = 0;
  formsAt_ = 0;
  formsMissing_ = 0;
  resize(0);
}

void Candidates::startMeaning() {
  dropEmptyMeaning();
  insert(4 * meanings_, 4);
  setWordAt(4 * meanings_, synonyms_);
  ++meanings_;
}

void Candidates::addSynonym(std::string_view synonym) {
  // Until forms are made, the text runs to the end of the bytes.
  std::size_t textAt = textBegin();
  std::size_t textSize = size_ - textAt;
  resize(size_ + 4 + synonym.size());
  char* at = bytes() + textAt;
  std::memmove(at + 4, at, textSize);
  std::memcpy(at + 4 + textSize, synonym.data(), synonym.size());
  setWordAt(textAt, static_cast<std::uint32_t>(textSize + synonym.size()));
  setWordAt(4 * (meanings_ - 1), wordAt(4 * (meanings_ - 1)) + 1);
  ++synonyms_;
}

void Candidates::inflectFrom(InflectedFrom from) { inflection_ = std::make_unique<const InflectedFrom>(std::move(from)); }

std::string_view Candidates::draw(Random* random, const WordForms* forms) {
  if (inflection_ == nullptr) return synonym(drawAmongAll(random));
  startForms();
  for (;;) {
    // While no form is found missing, every synonym is drawn as if all were usable.
    std::size_t chosen = formsMissing_ == 0 ? drawAmongAll(random) : drawWithForm(random);
    if (chosen == kNone) return {};
    if (std::optional<std::string_view> form = formOf(chosen, forms)) return *form;
  }
}

std::size_t Candidates::drawAmongAll(Random* random) const {
  auto meaning = static_cast<std::size_t>(random->Next(static_cast<int>(meanings_)));
  std::size_t first = begin(meaning);
  return first + static_cast<std::size_t>(random->Next(static_cast<int>(end(meaning) - first)));
}

std::optional<std::string> Candidates::inflected(std::string_view synonym, const WordForms& forms) const {
  const InflectedFrom& from = *inflection_;
  std::size_t space = from.head == Head::kFirst ? synonym.find(' ') : synonym.rfind(' ');
  if (space == std::string_view::npos) return forms.inflect(synonym, from.word, from.base, from.tagger, from.tag);
  std::size_t headBegin = from.head == Head::kFirst ? 0 : space + 1;
  std::size_t headEnd = from.head == Head::kFirst ? space : synonym.size();
  std::optional<std::string> head =
      forms.inflect(synonym.substr(headBegin, headEnd - headBegin), from.word, from.base, from.tagger, from.tag);
  if (!head) return std::nullopt;
  return std::string(synonym.substr(0, headBegin)) + *head + std::string(synonym.substr(headEnd));
}

std::size_t Candidates::memoryUse() const {
  // A fixed count, not the bytes of this layout: where a cache starts again decides the
  // text a seed gives, and so does this count, which must not move with the layout. A
  // candidate counts as a value of 112 bytes, four for each end, the text, and once forms
  // are made, 40 bytes for each and the text of those made: more than a small one holds,
  // and at least half of what a large one holds with its block.
  constexpr std::size_t kCountedValue = 112;
  constexpr std::size_t kCountedForm = 40;
  std::size_t forms = 0;
  if (formsAt_ != 0) {
    forms = synonyms_ * kCountedForm;
    for (std::size_t k = 0; k < synonyms_; ++k) {
      FormPlace place = formPlace(k);
      if (place.end != kUntried && place.end != kNoForm) forms += place.end - place.begin;
    }
  }
  std::size_t inflection = inflection_ == nullptr ? 0
                                                  : sizeof(InflectedFrom) + inflection_->word.size() +
                                                        inflection_->base.size();
  return kCountedValue + textEnd() + inflection + forms;
}

std::string_view Candidates::synonym(std::size_t k) const {
  std::size_t at = 4 * (meanings_ + k);
  std::uint32_t start = k == 0 ? 0 : wordAt(at - 4);
  return std::string_view(bytes() + textBegin() + start, wordAt(at) - start);
}

std::size_t Candidates::drawWithForm(Random* random) const {
  std::size_t live = 0;
  for (std::size_t m = 0; m < meanings_; ++m) {
    std::size_t k = begin(m);
    while (k < end(m) && !hasForm(k)) ++k;
    live += k < end(m) ? 1 : 0;
  }
  if (live == 0) return kNone;
  auto pick = static_cast<std::size_t>(random->Next(static_cast<int>(live)));
  for (std::size_t m = 0; m < meanings_; ++m) {
    std::size_t first = begin(m);
    std::size_t k = first;
    while (k < end(m) && !hasForm(k)) ++k;
    if (k == end(m) || pick-- != 0) continue;
    std::size_t count = 0;
    for (; k < end(m); ++k) count += hasForm(k) ? 1 : 0;
    auto which = static_cast<std::size_t>(random->Next(static_cast<int>(count)));
    for (k = first;; ++k) {
      if (hasForm(k) && which-- == 0) return k;
    }
  }
  return kNone;
}

void Candidates::dropEmptyMeaning() {
  if (meanings_ == 0 || end(meanings_ - 1) != begin(meanings_ - 1)) return;
  erase(4 * (meanings_ - 1), 4);
  --meanings_;
}

// ## The chooser

MeaningLabels::MeaningLabels(std::initializer_list<std::string_view> labels) {
  for (std::string_view label : labels) labels_[count_++] = label;
}

bool MeaningLabels::has(std::string_view label) const {
  return std::find(labels_, labels_ + count_, label) != labels_ + count_;
}

namespace {

// The part of speech an English inflection belongs to, as the English thesaurus labels
// its meanings; empty when any will do.
MeaningLabels labelsFor(Inflection inflection) {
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

// The English thesaurus's label of a part of speech (its adjective satellites are
// labelled "(adj)" too).
std::string_view labelOf(WordClass wordClass) {
  switch (wordClass) {
    case WordClass::kNoun:
      return "(noun)";
    case WordClass::kVerb:
      return "(verb)";
    case WordClass::kAdjective:
      return "(adj)";
    case WordClass::kAdverb:
      return "(adv)";
    default:
      return {};
  }
}

// The labels of the meanings a word of `wordClass`, inflected from its base as
// `inflection`, draws from: those of its class that the inflection allows. A participle
// used as an adjective ("the jumped fence") draws from the verb's meanings, in its form.
MeaningLabels labelsFor(Inflection inflection, WordClass wordClass) {
  MeaningLabels byForm = labelsFor(inflection);
  if (wordClass == WordClass::kAdjective && (inflection == Inflection::kPast || inflection == Inflection::kGerund)) {
    return byForm;
  }
  std::string_view label = labelOf(wordClass);
  if (byForm.empty() || byForm.has(label)) return {label};
  return {};
}

// The usage labels (as WordNet writes them) of the meanings a standard rewrite leaves out.
constexpr std::string_view kNonStandard[] = {"obscenity", "ethnic slur", "disparagement", "slang",
                                             "archaism"};

bool startsUpper(std::string_view text) { return !text.empty() && text[0] >= 'A' && text[0] <= 'Z'; }

// Where `tag` is among kInflectedTags; kNoTag when it is none of them.
constexpr std::size_t kNoTag = std::size(kInflectedTags);
std::size_t inflectedTagIndex(std::string_view tag) {
  // Most words the rewrite asks for come without a tag of an inflection.
  if (tag.empty()) return kNoTag;
  return static_cast<std::size_t>(std::find(std::begin(kInflectedTags), std::end(kInflectedTags), tag) -
                                  std::begin(kInflectedTags));
}

}  // namespace

bool Chooser::candidatesOf(std::string_view word, Candidates* candidates, bool useForms,
                           std::optional<WordClass> wordClass, std::string_view tag) const {
  candidates->clear();
  if (wordClass == WordClass::kOther) return false;
  const WordForms* forms = impl_.forms();
  bool reached = false;
  // A word the tagger reads as inflected may be an entry of its own and a form of
  // another. A verb's entry holds the meanings of its base form, so an inflected verb
  // takes the base it is a form of: "found" as a past tense is "find"'s, not the verb
  // "found"; "fell" is "fall"'s. A plural or comparative takes the commoner of the two:
  // "minutes" is "minute"'s. `ownCommonest` is the largest count among the meanings its
  // own entry gives, while they are the candidates.
  std::size_t inflectedTag = wordClass ? inflectedTagIndex(tag) : kNoTag;
  bool formOfABase = inflectedTag < kInflectedVerbTags;
  std::optional<std::uint32_t> ownCommonest;
  resolve(impl_, word, useForms, [&](const Resolved& resolved) {
    reached = true;
    if (resolved.how != How::kForms) {
      Wanted wanted;
      wanted.wordClass = wordClass;
      if (wordClass) wanted.labels = {labelOf(*wordClass)};
      std::uint32_t commonest = 0;
      bool weighed = inflectedTag != kNoTag;
      bool read = collect(resolved, wanted, candidates, weighed ? &commonest : nullptr);
      // An entry of the word's own gives its candidates, however few, unless it is weighed
      // against a base; the next way is tried only when its meanings cannot be read, or
      // have none of the word's part of speech ("running" as a verb reaches the verb
      // meanings of "run").
      if (!wordClass) return !read;
      if (candidates->empty()) return true;
      if (!weighed) return false;
      ownCommonest = commonest;
      return true;
    }
    if (!forms->canInflect()) return false;
    Wanted wanted;
    wanted.wordClass = wordClass;
    wanted.inflecting = true;
    if (forms->english()) {
      wanted.labels = wordClass ? labelsFor(resolved.inflection, *wordClass) : labelsFor(resolved.inflection);
      // A form no word of that part of speech has ("copying" as a noun from "copy").
      if (wordClass && wanted.labels.empty()) return true;
    }
    if (ownCommonest) {
      Candidates fromBase;
      std::uint32_t commonest = 0;
      collect(resolved, wanted, &fromBase, &commonest);
      if (!formOfABase && commonest <= *ownCommonest) return fromBase.empty();
      // The base's meanings, even when none has a synonym to give: "fell" as a past
      // tense is then left as it is, not replaced from the verb "fell" (cut down).
      *candidates = std::move(fromBase);
      if (candidates->empty()) return false;
    } else {
      collect(resolved, wanted, candidates);
      if (candidates->empty()) return true;
    }
    candidates->inflectFrom({lowerUtf8(word), resolved.entry,
                             wordClass == WordClass::kNoun ? Candidates::Head::kLast : Candidates::Head::kFirst,
                             wordClass ? tagger_ : nullptr, wordClass ? tag : std::string_view()});
    return false;
  });
  // A past tense with no base but itself ("put", "cut") keeps its own entry's verbs, which
  // are drawn in the tag's form.
  bool pastTense = tag == "VBD" || tag == "VBN";
  if (wordClass && pastTense && ownCommonest && candidates->inflection() == nullptr && !candidates->empty()) {
    std::string lower = lowerUtf8(word);
    candidates->inflectFrom({lower, lower, Candidates::Head::kFirst, tagger_, tag});
  }
  return reached;
}

bool Chooser::allows(const RawSynonym& synonym) const {
  if (synonym.text.empty()) return false;
  if (synonym.kind.empty()) return true;
  if (synonym.kind == "similar term" || synonym.kind == "related term") return options_.related;
  if (synonym.kind == "generic term") return options_.generic;
  return false;
}

bool Chooser::leftOut(std::string_view usage) const {
  if (options_.usage == Register::kAny) return false;
  for (std::size_t start = 0; !usage.empty();) {
    std::size_t bar = usage.find('|', start);
    std::string_view label = usage.substr(start, bar == std::string_view::npos ? bar : bar - start);
    if (std::find(std::begin(kNonStandard), std::end(kNonStandard), label) != std::end(kNonStandard)) return true;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return false;
}

std::string_view Chooser::EntryMeanings::synonymText(std::size_t k) const {
  std::uint32_t start = k == 0 ? 0 : synonyms[k - 1].textEnd;
  return std::string_view(text).substr(start, synonyms[k].textEnd - start);
}

std::size_t Chooser::EntryMeanings::memoryUse() const {
  return sizeof(*this) + meanings.size() * sizeof(Meaning) + synonyms.size() * sizeof(Synonym) + text.size();
}

Chooser::EntryMeanings& Chooser::meaningsOf(const Resolved& resolved) const {
  if (EntryMeanings* found = entries_.find(resolved.entry, 0)) return *found;
  // Read into the same place each time, so that its vectors seldom grow; the cache
  // keeps a copy of the size it needs.
  read(resolved, &reading_);
  return entries_.add(resolved.entry, 0, reading_);
}

namespace {

// A meaning's count in the sense-tagged corpus and whether its register is left out
// (`leftOut` of its usage labels), from the briefs of its entry's meaning lines.
template <typename Meaning, typename LeftOut>
void weigh(Meaning* meaning, const std::vector<SenseBrief>& briefs, LeftOut leftOut) {
  if (meaning->place >= briefs.size()) return;
  const SenseBrief& brief = briefs[meaning->place];
  meaning->count = brief.count;
  meaning->leftOut = leftOut(brief.usage);
}

}  // namespace

void Chooser::read(const Resolved& resolved, EntryMeanings* meanings) const {
  std::string_view entry = resolved.entry;
  meanings->meanings.clear();
  meanings->synonyms.clear();
  meanings->text.clear();
  // Only the first sense of a part of speech is drawn from: the first meaning of each
  // label the register allows, the one a collection stops at, whatever labels it wants.
  // The others keep no synonyms, which spares their reading and the cache's room. Which
  // are allowed is known from the senses file, read first, unless every register is.
  bool firstOnly = options_.sense == Sense::kFirst;
  meanings->sensesRead = firstOnly && options_.usage != Register::kAny;
  meanings->found = impl_.visitMeanings(entry, [this, entry, meanings, firstOnly](const RawMeaning& raw) {
    EntryMeanings::Meaning meaning{std::string(raw.label), static_cast<std::uint32_t>(raw.place), 0};
    if (meanings->sensesRead) {
      weigh(&meaning, briefs_, [this](std::string_view usage) { return leftOut(usage); });
    }
    auto taken = [&meaning](const auto& earlier) { return !earlier.leftOut && earlier.label == meaning.label; };
    bool given = !firstOnly ||
                 (!meaning.leftOut && std::none_of(meanings->meanings.begin(), meanings->meanings.end(), taken));
    if (given) {
      raw.forEachSynonym([this, entry, meanings](const RawSynonym& synonym) {
        if (!allows(synonym)) return;
        // A name among the synonyms of a common word ("Robert Brown" for "brown") is
        // another thing altogether.
        if (startsUpper(synonym.text) && !startsUpper(entry)) return;
        impl_.toUtf8(synonym.text, &meanings->text);
        meanings->synonyms.push_back(EntryMeanings::Synonym{static_cast<std::uint32_t>(meanings->text.size()),
                                                       synonym.text.find(' ') != std::string_view::npos});
      });
    }
    meaning.synonymsEnd = static_cast<std::uint32_t>(meanings->synonyms.size());
    meanings->meanings.push_back(std::move(meaning));
    return true;
  }, meanings->sensesRead ? &briefs_ : nullptr, resolved.place);
}

void Chooser::readSenses(std::string_view entry, EntryMeanings* meanings) const {
  meanings->sensesRead = true;
  // Only the counts and usage labels are read: all a choice needs of the senses.
  impl_.briefs(entry, &briefs_);
  for (EntryMeanings::Meaning& meaning : meanings->meanings) {
    weigh(&meaning, briefs_, [this](std::string_view usage) { return leftOut(usage); });
  }
}

bool Chooser::fits(EntryMeanings& meanings, std::size_t k, WordClass wanted) const {
  std::uint8_t& commonest = meanings.synonyms[k].commonest;
  if (commonest == EntryMeanings::kUnknownPart) {
    commonest = static_cast<std::uint8_t>(tagger_->commonestPart(meanings.synonymText(k)));
  }
  auto part = static_cast<WordClass>(commonest);
  return part == WordClass::kOther || part == wanted;
}

bool Chooser::collect(const Resolved& resolved, const Wanted& wanted, Candidates* candidates,
                      std::uint32_t* commonest) const {
  EntryMeanings& meanings = meaningsOf(resolved);
  // Multi-word synonyms take an inflection only at a head the part of speech tells.
  bool multiWordAllowed =
      !options_.single && (!wanted.inflecting || wanted.wordClass == WordClass::kVerb ||
                           wanted.wordClass == WordClass::kNoun);
  bool byPart = wanted.wordClass && tagger_ != nullptr;
  std::size_t begin = 0;
  for (const EntryMeanings::Meaning& meaning : meanings.meanings) {
    std::size_t end = meaning.synonymsEnd;
    std::size_t first = begin;
    begin = end;
    if (!wanted.labels.empty() && !wanted.labels.has(meaning.label)) continue;
    bool sensesWanted = options_.usage != Register::kAny || commonest != nullptr;
    if (!meanings.sensesRead && sensesWanted) readSenses(resolved.entry, &meanings);
    if (meaning.leftOut) continue;
    if (commonest != nullptr) *commonest = std::max(*commonest, meaning.count);
    candidates->startMeaning();
    if (byPart) {
      for (std::size_t k = first; k < end; ++k) {
        if (meanings.synonyms[k].commonest == EntryMeanings::kUnknownPart) {
          tagger_->prefetchCommonestPart(meanings.synonymText(k));
        }
      }
    }
    // The synonyms mostly of the part of speech wanted, when there are any; else all.
    std::size_t fitting = 0;
    for (std::size_t k = first; k < end; ++k) {
      if (meanings.synonyms[k].multiWord && !multiWordAllowed) continue;
      if (!byPart || fits(meanings, k, *wanted.wordClass)) {
        candidates->addSynonym(meanings.synonymText(k));
        ++fitting;
      }
    }
    for (std::size_t k = first; fitting == 0 && k < end; ++k) {
      if (!meanings.synonyms[k].multiWord || multiWordAllowed) candidates->addSynonym(meanings.synonymText(k));
    }
    if (options_.sense == Sense::kFirst) break;
  }
  candidates->finish();
  return meanings.found;
}

// ## Case forms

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

// ## One word alone

SynonymDraw randomSynonym(const Thesaurus& thesaurus, std::string_view word, Random* random,
                          const ReplacementOptions& options) {
  Chooser chooser(thesaurus, options);
  Candidates candidates;
  SynonymDraw result;
  if (!chooser.candidatesOf(word, &candidates)) return result;
  result.outcome = SynonymDraw::Outcome::kNoCandidate;
  if (candidates.empty()) return result;
  std::string_view synonym = candidates.draw(random, chooser.forms());
  if (synonym.empty()) return result;
  result.outcome = SynonymDraw::Outcome::kSynonym;
  result.synonym = inCase(synonym, caseFormOf(utf8ToWide(word)));
  return result;
}

// ## Every candidate in order

void Candidates::forEach(
    const WordForms* forms,
    const std::function<void(std::size_t meaning, std::string_view synonym)>& visit) {
  bool inflecting = inflection_ != nullptr;
  if (inflecting) startForms();
  for (std::size_t m = 0; m < meanings_; ++m) {
    for (std::size_t k = begin(m); k < end(m); ++k) {
      if (!inflecting) {
        visit(m, synonym(k));
        continue;
      }
      if (std::optional<std::string_view> form = formOf(k, forms)) visit(m, *form);
    }
  }
}

void Candidates::startForms() {
  if (formsAt_ != 0) return;
  formsMissing_ = 0;
  std::size_t at = size_;
  resize(size_ + synonyms_ * sizeof(FormPlace));
  formsAt_ = static_cast<std::uint32_t>(at);
  for (std::size_t k = 0; k < synonyms_; ++k) {
    FormPlace untried{0, kUntried};
    std::memcpy(bytes() + at + k * sizeof(FormPlace), &untried, sizeof untried);
  }
}

Candidates::FormPlace Candidates::formPlace(std::size_t k) const {
  FormPlace place;
  std::memcpy(&place, bytes() + formsAt_ + k * sizeof(FormPlace), sizeof place);
  return place;
}

std::optional<std::string_view> Candidates::formOf(std::size_t k, const WordForms* forms) {
  FormPlace place = formPlace(k);
  if (place.end == kUntried) {
    std::optional<std::string> made = inflected(synonym(k), *forms);
    if (made) {
      place.begin = size_;
      resize(size_ + made->size());
      std::memcpy(bytes() + place.begin, made->data(), made->size());
      place.end = size_;
    } else {
      place.end = kNoForm;
      ++formsMissing_;
    }
    std::memcpy(bytes() + formsAt_ + k * sizeof(FormPlace), &place, sizeof place);
  }
  if (place.end == kNoForm) return std::nullopt;
  return std::string_view(bytes() + place.begin, place.end - place.begin);
}

// ## Words as a text has them

void StopWords::addFile(const std::string& path, const Converter* toUtf8) {
  std::string text = readTextFile(path);
  forEachLine(text, [&](std::string_view line) {
    if (line.empty() || line.front() == '#') return;
    std::string word;
    if (toUtf8 == nullptr) {
      word = std::string(line);
    } else if (!toUtf8->convert(line, &word)) {
      return;
    }
    std::string lower = lowerUtf8(word);
    if (words_.count(lower) != 0) return;
    words_.insert(held_.emplace_back(std::move(lower)));
  });
}

bool StopWords::contains(std::string_view word) const {
  std::string buffer;
  return words_.count(lowerUtf8(word, &buffer)) != 0;
}

std::string_view possessiveEnding(std::string_view word) {
  for (std::string_view ending : kPossessiveEndings) {
    if (word.size() > ending.size() && word.substr(word.size() - ending.size()) == ending) {
      return word.substr(word.size() - ending.size());
    }
  }
  return {};
}

void candidatesInText(const Chooser& chooser, const StopWords& stopWords, std::string_view word,
                      std::string_view ending, Candidates* candidates,
                      std::optional<WordClass> wordClass, std::string_view tag) {
  std::string_view stem = word.substr(0, word.size() - ending.size());
  if (stopWords.contains(word) || (!ending.empty() && stopWords.contains(stem))) {
    candidates->clear();
    return;
  }
  // A possessive whose whole is no entry is replaced through its stem.
  chooser.candidatesOf(word, candidates, ending.empty(), wordClass, tag);
  if (candidates->empty() && !ending.empty()) {
    chooser.candidatesOf(stem, candidates, true, wordClass, tag);
    candidates->ofStem = true;
  }
}

}  // namespace quorlex
