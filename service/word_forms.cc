#include "service/word_forms.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory_resource>
#include <sstream>
#include <utility>

#include "service/tagger.h"
#include "service/thesaurus.h"
#include "service/text_file.h"

namespace quorlex {

namespace {

constexpr std::string_view kFormsFileHeader = "# quorlex irregular forms 1";

// WordNet's detachment rules: an inflected ending, what replaces it in the base, and the
// parts of speech whose rule it is. They are tried in this order and the first base that
// is an entry is taken, so that the base with an 'e' comes before the one without ("uses"
// is "use", not "us"; "hoping" "hope", not "hop"), and "-es" loses only its "s" where the
// stem allows ("makes" is "make", not "mak"). The possessive endings come last. WordNet
// gives adverbs no rules; English compares them as it does adjectives ("faster").
using Part = IrregularForms::Part;
struct Detachment {
  std::string_view ending;
  std::string_view base;
  PartsOfSpeech parts;
};
constexpr Detachment kDetachments[] = {
    {"s", "", {Part::kNoun, Part::kVerb}},
    {"es", "e", {Part::kVerb}},
    {"ies", "y", {Part::kNoun, Part::kVerb}},
    {"ses", "s", {Part::kNoun}},
    {"xes", "x", {Part::kNoun}},
    {"zes", "z", {Part::kNoun}},
    {"ches", "ch", {Part::kNoun}},
    {"shes", "sh", {Part::kNoun}},
    {"es", "", {Part::kVerb}},
    {"ed", "e", {Part::kVerb}},
    {"ed", "", {Part::kVerb}},
    {"ing", "e", {Part::kVerb}},
    {"ing", "", {Part::kVerb}},
    {"er", "e", {Part::kAdjective, Part::kAdverb}},
    {"est", "e", {Part::kAdjective, Part::kAdverb}},
    {"er", "", {Part::kAdjective, Part::kAdverb}},
    {"est", "", {Part::kAdjective, Part::kAdverb}},
    {"men", "man", {Part::kNoun}},
    {"'s", "", {Part::kNoun}},
    {"\xE2\x80\x99s", "", {Part::kNoun}},
};

bool endsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The rules whose ending ends in each byte, a bit for each rule: most words end in a
// byte no ending does, or in one of two rules' ('s' ends the most, eleven).
constexpr std::array<std::uint32_t, 256> kRulesEndingIn = [] {
  static_assert(std::size(kDetachments) <= 32, "a bit for each rule");
  std::array<std::uint32_t, 256> rules{};
  for (std::size_t r = 0; r < std::size(kDetachments); ++r) {
    rules[static_cast<unsigned char>(kDetachments[r].ending.back())] |= std::uint32_t{1} << r;
  }
  return rules;
}();

// Calls `visit` with each rule whose ending ends in `word`'s last byte, in their order,
// until it returns true; true when it has.
template <typename Visit>
bool visitRulesEndingAs(std::string_view word, Visit visit) {
  if (word.empty()) return false;
  for (std::uint32_t rules = kRulesEndingIn[static_cast<unsigned char>(word.back())]; rules != 0; rules &= rules - 1) {
    if (visit(kDetachments[__builtin_ctz(rules)])) return true;
  }
  return false;
}

// What `word` keeps of itself under `rule`, the base being that and the rule's base
// ending; nullopt when the word does not end as the rule needs.
std::optional<std::string_view> detachedStem(std::string_view word, const Detachment& rule) {
  if (word.size() <= rule.ending.size() || !endsWith(word, rule.ending)) return std::nullopt;
  return word.substr(0, word.size() - rule.ending.size());
}

// True when `rule` gives `word` the base `base`. Asked for many words of a rewrite, so no
// base is built to be compared.
bool detachesTo(std::string_view word, const Detachment& rule, std::string_view base) {
  std::optional<std::string_view> stem = detachedStem(word, rule);
  return stem && base.size() == stem->size() + rule.base.size() &&
         base.substr(0, stem->size()) == *stem && base.substr(stem->size()) == rule.base;
}

void addOnce(std::vector<std::string>* list, std::string word) {
  if (std::find(list->begin(), list->end(), word) == list->end()) list->push_back(std::move(word));
}

bool contains(const std::vector<std::string>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool isVowel(char c) { return std::strchr("aeiou", c) != nullptr; }

// Consonant-vowel-consonant at the end ("stop", "run"): English doubles the last letter
// before a vowel ending ("stopped", "running"). Whether the stress allows it is left to
// the dictionary that checks the result.
bool doublesLast(std::string_view word) {
  std::size_t n = word.size();
  return n >= 3 && !isVowel(word[n - 1]) && std::strchr("wxy", word[n - 1]) == nullptr &&
         isVowel(word[n - 2]) && !isVowel(word[n - 3]);
}

// The forms inflect tries, each once, in the order added. They are seldom more than
// four, of a few letters each, and made for each synonym drawn: they are kept on the
// stack, and the heap is taken only past that.
class FormList {
 public:
  FormList() { forms_.reserve(kForms); }
  // Not copyable: its forms lie in its own bytes.
  FormList(const FormList&) = delete;
  FormList& operator=(const FormList&) = delete;

  // Adds the form made of `stem`, `joint` and `ending` one after another, unless it is
  // there already.
  void add(std::string_view stem, std::string_view joint = {}, std::string_view ending = {}) {
    std::pmr::string& form = forms_.emplace_back();
    form.reserve(stem.size() + joint.size() + ending.size());
    form.append(stem).append(joint).append(ending);
    if (std::find(forms_.begin(), forms_.end() - 1, form) != forms_.end() - 1) forms_.pop_back();
  }

  std::pmr::vector<std::pmr::string>::const_iterator begin() const { return forms_.begin(); }
  std::pmr::vector<std::pmr::string>::const_iterator end() const { return forms_.end(); }

 private:
  static constexpr std::size_t kForms = 8;
  alignas(std::max_align_t) char bytes_[1024];
  std::pmr::monotonic_buffer_resource arena_{bytes_, sizeof bytes_};
  std::pmr::vector<std::pmr::string> forms_{&arena_};
};

// Adds to `*forms` the regular English forms of `base` for an inflection, most likely
// first.
void addEnglishForms(std::string_view base, Inflection inflection, FormList* forms) {
  if (base.empty()) return;
  char last = base.back();
  bool consonantY = last == 'y' && base.size() > 1 && !isVowel(base[base.size() - 2]);
  std::string_view stem = base.substr(0, base.size() - 1);
  auto vowelEnding = [&](std::string_view ending) {
    if (last == 'e') {
      forms->add(stem, ending);
    } else if (consonantY && ending[0] != 'i') {
      forms->add(stem, "i", ending);
    } else if (doublesLast(base)) {
      forms->add(base, base.substr(base.size() - 1), ending);
    }
    forms->add(base, ending);
  };
  switch (inflection) {
    case Inflection::kPlural:
      if (consonantY) forms->add(stem, "ies");
      if (endsWith(base, "s") || endsWith(base, "x") || endsWith(base, "z") ||
          endsWith(base, "ch") || endsWith(base, "sh") || endsWith(base, "o")) {
        forms->add(base, "es");
      }
      forms->add(base, "s");
      break;
    case Inflection::kPast:
      vowelEnding("ed");
      break;
    case Inflection::kGerund:
      if (endsWith(base, "ie")) forms->add(base.substr(0, base.size() - 2), "ying");
      if (endsWith(base, "ee")) forms->add(base, "ing");
      vowelEnding("ing");
      break;
    case Inflection::kComparative:
      vowelEnding("er");
      break;
    case Inflection::kSuperlative:
      vowelEnding("est");
      break;
    case Inflection::kNone:
    case Inflection::kOther:
      break;
  }
}

}  // namespace

// ## HunspellDictionary

HunspellDictionary::HunspellDictionary(const std::string& prefix) : prefix_(prefix) {
  std::string aff = prefix + ".aff";
  std::string dic = prefix + ".dic";
  // Hunspell takes a missing file for an empty dictionary; say what is wrong instead.
  for (const std::string& path : {aff, dic}) checkReadable(path);
  hunspell_ = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  std::string charset = hunspell_->get_dict_encoding();
  toDictionary_ = Converter::open("UTF-8", charset, Converter::Failure::kReject);
  fromDictionary_ =
      Converter::open(charset, "UTF-8", Converter::Failure::kReplace, "\xEF\xBF\xBD");
  if (!toDictionary_ || !fromDictionary_) {
    throw ThesaurusError(ThesaurusError::Kind::kFormat, aff,
                         "unknown character set '" + charset + "'");
  }
}

HunspellDictionary::~HunspellDictionary() = default;

std::optional<std::string> HunspellDictionary::toDictionary(std::string_view word) const {
  std::string converted;
  if (!toDictionary_->convert(word, &converted)) return std::nullopt;
  return converted;
}

std::string HunspellDictionary::fromDictionary(const std::string& text) const {
  std::string converted;
  fromDictionary_->convert(text, &converted);
  return converted;
}

bool HunspellDictionary::spell(std::string_view word) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (const Spelling* known = spelled_.find(word, 0)) return known->correct;
  std::optional<std::string> converted = toDictionary(word);
  Spelling spelling{converted && hunspell_->spell(*converted)};
  spelled_.add(word, 0, spelling);
  return spelling.correct;
}

std::vector<std::string> HunspellDictionary::stems(std::string_view word) const {
  std::vector<std::string> result;
  std::optional<std::string> converted = toDictionary(word);
  if (!converted) return result;
  std::vector<std::string> found;
  {
    std::lock_guard<std::mutex> hold(lock_);
    found = hunspell_->stem(*converted);
  }
  for (const std::string& stem : found) addOnce(&result, fromDictionary(stem));
  return result;
}

std::vector<std::string> HunspellDictionary::suffixStems(std::string_view word) const {
  std::vector<std::string> result;
  std::optional<std::string> converted = toDictionary(word);
  if (!converted) return result;
  std::vector<std::string> analyses;
  {
    std::lock_guard<std::mutex> hold(lock_);
    analyses = hunspell_->analyze(*converted);
  }
  // An analysis is " st:STEM fl:X ..."; a prefix shows before the stem, as a morpheme
  // ("pro st:ducts") or a flag (" fl:C st:scribe").
  for (const std::string& analysis : analyses) {
    std::size_t stem = analysis.find("st:");
    if (stem == std::string::npos ||
        analysis.find_first_not_of(" \t") < stem) {
      continue;
    }
    std::size_t end = analysis.find_first_of(" \t", stem);
    addOnce(&result, fromDictionary(analysis.substr(stem + 3, end == std::string::npos
                                                                  ? std::string::npos
                                                                  : end - stem - 3)));
  }
  return result;
}

std::vector<std::string> HunspellDictionary::partsOfSpeech(std::string_view word,
                                                            std::string_view stem) const {
  std::vector<std::string> result;
  std::optional<std::string> converted = toDictionary(word);
  std::optional<std::string> convertedStem = toDictionary(stem);
  if (!converted || !convertedStem) return result;
  std::vector<std::string> analyses;
  {
    std::lock_guard<std::mutex> hold(lock_);
    analyses = hunspell_->analyze(*converted);
  }
  // An analysis is fields "NAME:VALUE" between blanks: " st:Haus po:noun is:nom".
  auto field = [](const std::string& analysis, std::string_view name) -> std::optional<std::string> {
    for (std::size_t at = analysis.find(name); at != std::string::npos; at = analysis.find(name, at + 1)) {
      if (at > 0 && analysis[at - 1] != ' ' && analysis[at - 1] != '\t') continue;
      std::size_t start = at + name.size();
      return analysis.substr(start, analysis.find_first_of(" \t", start) - start);
    }
    return std::nullopt;
  };
  for (const std::string& analysis : analyses) {
    if (field(analysis, "st:") != convertedStem) continue;
    if (std::optional<std::string> part = field(analysis, "po:")) addOnce(&result, fromDictionary(*part));
  }
  return result;
}

// ## IrregularForms

void IrregularForms::add(std::string form, Part part, std::string base) {
  // A word new to its table is kept, and the key views the word kept.
  auto keyIn = [this](const auto& table, std::string word) {
    Key key = keyOf(word);
    auto known = table.find(key);
    if (known != table.end()) return known->first;
    key.word = words_.emplace_back(std::move(word));
    return key;
  };
  Key formKey = keyIn(forms_, std::move(form));
  Key baseKey = keyIn(formsOfBase_, std::move(base));
  std::vector<Base>& bases = forms_[formKey];
  for (const Base& known : bases) {
    if (known.part == part && known.word == baseKey.word) return;
  }
  hasForm_.add(formKey);
  hasBase_.add(baseKey);
  std::vector<std::string>& forms = formsOfBase_[baseKey];
  if (!contains(forms, formKey.word)) forms.emplace_back(formKey.word);
  bases.push_back(Base{part, std::string(baseKey.word)});
}

const std::vector<std::string>& IrregularForms::formsOf(std::string_view base) const {
  static const std::vector<std::string> kNone;
  Key key = keyOf(base);
  if (!hasBase_.mayHave(key)) return kNone;
  auto found = formsOfBase_.find(key);
  return found == formsOfBase_.end() ? kNone : found->second;
}

const std::vector<IrregularForms::Base>& IrregularForms::bases(std::string_view form) const {
  static const std::vector<Base> kNone;
  Key key = keyOf(form);
  if (!hasForm_.mayHave(key)) return kNone;
  auto found = forms_.find(key);
  return found == forms_.end() ? kNone : found->second;
}

namespace {

constexpr char kPartLetters[] = {'n', 'v', 'a', 'r'};

std::string spaced(std::string word) {
  std::replace(word.begin(), word.end(), '_', ' ');
  return word;
}

std::string underscored(std::string word) {
  std::replace(word.begin(), word.end(), ' ', '_');
  return word;
}

std::vector<std::string_view> splitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t end = line.find(separator);
    std::string_view field = line.substr(0, end);
    if (!field.empty()) fields.push_back(field);
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  return fields;
}

}  // namespace

IrregularForms IrregularForms::readFile(const std::string& path) {
  std::string text = readTextFile(path);
  IrregularForms forms;
  std::size_t number = 0;
  forEachLine(text, [&](std::string_view line) {
    ++number;
    if (number == 1) {
      if (line != kFormsFileHeader) {
        throw ThesaurusError(ThesaurusError::Kind::kFormat, path,
                             "not a forms file (its first line is not \"" +
                                 std::string(kFormsFileHeader) + "\")");
      }
      return;
    }
    if (line.empty()) return;
    std::vector<std::string_view> fields = splitFields(line, '\t');
    const char* part = fields.size() >= 3 && fields[1].size() == 1
                           ? static_cast<const char*>(std::memchr(kPartLetters, fields[1][0], 4))
                           : nullptr;
    if (part == nullptr) {
      throw ThesaurusError(ThesaurusError::Kind::kFormat, path,
                           "line " + std::to_string(number) + " is not FORM, PART, BASE...");
    }
    for (std::size_t i = 2; i < fields.size(); ++i) {
      forms.add(spaced(std::string(fields[0])), static_cast<Part>(part - kPartLetters),
                spaced(std::string(fields[i])));
    }
  });
  if (number == 0) {
    throw ThesaurusError(ThesaurusError::Kind::kFormat, path, "not a forms file (it is empty)");
  }
  return forms;
}

IrregularForms IrregularForms::readWordNet(const std::string& wordNetDir) {
  IrregularForms forms;
  const char* files[] = {"noun.exc", "verb.exc", "adj.exc", "adv.exc"};
  for (int part = 0; part < 4; ++part) {
    std::string text = readTextFile(wordNetDir + "/" + files[part]);
    forEachLine(text, [&](std::string_view line) {
      std::vector<std::string_view> fields = splitFields(line, ' ');
      for (std::size_t i = 1; i < fields.size(); ++i) {
        forms.add(spaced(std::string(fields[0])), static_cast<Part>(part),
                  spaced(std::string(fields[i])));
      }
    });
  }
  return forms;
}

std::string IrregularForms::toFileText() const {
  std::string text(kFormsFileHeader);
  text += '\n';
  // In byte order, so that the same forms always make the same file.
  std::vector<const std::pair<const Key, std::vector<Base>>*> sorted;
  for (const auto& form : forms_) sorted.push_back(&form);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first.word < b->first.word; });
  for (const auto* entry : sorted) {
    const std::string_view form = entry->first.word;
    const std::vector<Base>& bases = entry->second;
    for (int part = 0; part < 4; ++part) {
      std::string line;
      for (const Base& base : bases) {
        if (static_cast<int>(base.part) == part) line += '\t' + underscored(base.word);
      }
      if (line.empty()) continue;
      text += underscored(std::string(form)) + '\t' + kPartLetters[part] + line + '\n';
    }
  }
  return text;
}

// ## Parts of speech

std::optional<IrregularForms::Part> partNamed(std::string_view name) {
  struct Name {
    std::string_view name;
    Part part;
  };
  static constexpr Name kNames[] = {
      {"noun", Part::kNoun},          {"n", Part::kNoun},
      {"substantiv", Part::kNoun},    {"nom", Part::kNoun},
      {"rzecz.", Part::kNoun},        {"verb", Part::kVerb},
      {"v", Part::kVerb},             {"verbe", Part::kVerb},
      {"czas.", Part::kVerb},         {"adj", Part::kAdjective},
      {"adj.", Part::kAdjective},     {"adjective", Part::kAdjective},
      {"adjektiv", Part::kAdjective}, {"adjectif", Part::kAdjective},
      {"przym.", Part::kAdjective},   {"adv", Part::kAdverb},
      {"adv.", Part::kAdverb},        {"adverb", Part::kAdverb},
      {"adverbe", Part::kAdverb},     {"przys\xC5\x82.", Part::kAdverb},
  };
  if (name.size() >= 2 && name.front() == '(' && name.back() == ')') {
    name = name.substr(1, name.size() - 2);
  }
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Name& known : kNames) {
    if (known.name == lower) return known.part;
  }
  return std::nullopt;
}

// ## WordForms

bool isEnglish(std::string_view language) {
  return language == "en" || language.substr(0, 3) == "en_";
}

WordForms::WordForms(std::string language, std::unique_ptr<IrregularForms> irregular,
                     std::unique_ptr<HunspellDictionary> dictionary)
    : language_(std::move(language)),
      english_(isEnglish(language_)),
      irregular_(std::move(irregular)),
      dictionary_(std::move(dictionary)) {}

WordForms::~WordForms() = default;

bool WordForms::hasEnglishBase(std::string_view word, std::string_view base) const {
  if (irregular_ != nullptr) {
    for (const IrregularForms::Base& irregular : irregular_->bases(word)) {
      if (irregular.word == base) return true;
    }
  }
  return visitRulesEndingAs(word, [&](const Detachment& rule) { return detachesTo(word, rule, base); });
}

std::vector<std::string> WordForms::baseForms(
    std::string_view word, const std::function<bool(const std::string&)>& isEntry) const {
  std::vector<std::string> result;
  if (!english_) {
    if (dictionary_ == nullptr) return result;
    for (std::string& stem : dictionary_->stems(word)) {
      if (stem != word && isEntry(stem)) addOnce(&result, std::move(stem));
    }
    return result;
  }

  // Irregular forms are taken as they are, all of them ("axes" is "ax" and "axis");
  // else the first base the rules give.
  if (irregular_ != nullptr) {
    for (const IrregularForms::Base& base : irregular_->bases(word)) {
      if (base.word != word && isEntry(base.word)) addOnce(&result, base.word);
    }
    if (!result.empty()) return result;
  }
  // A rule's base is never the word, its ending being another; a base an earlier rule
  // gave has been asked for. Only the rules the word ends as give a base.
  std::string candidate;
  const Detachment* fitting[std::size(kDetachments)];
  std::size_t fittingCount = 0;
  visitRulesEndingAs(word, [&](const Detachment& rule) {
    std::optional<std::string_view> stem = detachedStem(word, rule);
    if (!stem) return false;
    candidate.assign(*stem).append(rule.base);
    bool asked = std::any_of(fitting, fitting + fittingCount,
                             [&](const Detachment* earlier) { return detachesTo(word, *earlier, candidate); });
    fitting[fittingCount++] = &rule;
    if (asked || !isEntry(candidate)) return false;
    result.push_back(std::move(candidate));
    return true;
  });
  return result;
}

Inflection WordForms::inflection(std::string_view word, std::string_view base) const {
  if (word == base) return Inflection::kNone;
  if (!english_) return Inflection::kOther;
  if (irregular_ != nullptr) {
    for (const IrregularForms::Base& irregular : irregular_->bases(word)) {
      if (irregular.word != base) continue;
      switch (irregular.part) {
        case IrregularForms::Part::kNoun:
          return Inflection::kPlural;
        case IrregularForms::Part::kVerb:
          if (endsWith(word, "ing")) return Inflection::kGerund;
          return endsWith(word, "s") ? Inflection::kPlural : Inflection::kPast;
        case IrregularForms::Part::kAdjective:
        case IrregularForms::Part::kAdverb:
          return endsWith(word, "st") ? Inflection::kSuperlative : Inflection::kComparative;
      }
    }
  }
  if (endsWith(word, "ing")) return Inflection::kGerund;
  if (endsWith(word, "ed")) return Inflection::kPast;
  if (endsWith(word, "est")) return Inflection::kSuperlative;
  if (endsWith(word, "er")) return Inflection::kComparative;
  if (endsWith(word, "s")) return Inflection::kPlural;
  return Inflection::kOther;
}

PartsOfSpeech WordForms::partsOf(std::string_view word, std::string_view base) const {
  PartsOfSpeech parts;
  if (word == base) return parts;
  if (!english_) {
    if (dictionary_ == nullptr) return parts;
    for (const std::string& name : dictionary_->partsOfSpeech(word, base)) {
      if (std::optional<Part> part = partNamed(name)) parts.add(*part);
    }
    return parts;
  }
  if (irregular_ != nullptr) {
    for (const IrregularForms::Base& irregular : irregular_->bases(word)) {
      if (irregular.word == base) parts.add(irregular.part);
    }
    if (!parts.empty()) return parts;
  }
  visitRulesEndingAs(word, [&](const Detachment& rule) {
    if (detachesTo(word, rule, base)) parts.add(rule.parts);
    return false;
  });
  return parts;
}

std::optional<std::string> WordForms::inflect(std::string_view synonym, std::string_view word, std::string_view base,
                                              const Tagger* tagger, std::string_view tag) const {
  bool byCorpus = english_ && tagger != nullptr && !tag.empty();
  // A past tense or participle spelled as its base ("put", "cut", "has run") takes its
  // tag's form of the synonym all the same: "put" as a past tense makes "placed" of
  // "place", not "place".
  bool pastAsBase = word == base && byCorpus && (tag == "VBD" || tag == "VBN");
  if (word == base && !pastAsBase) return std::string(synonym);
  if (dictionary_ == nullptr) return std::nullopt;
  FormList forms;
  // The change from base to word, made to the synonym: "house" -> "houses" makes "homes".
  std::size_t common = 0;
  while (common < word.size() && common < base.size() && word[common] == base[common]) ++common;
  std::string_view baseEnding = base.substr(common);
  if (synonym.size() > baseEnding.size() && endsWith(synonym, baseEnding)) {
    forms.add(synonym.substr(0, synonym.size() - baseEnding.size()), word.substr(common));
  }
  if (english_) {
    Inflection wanted = pastAsBase ? Inflection::kPast : inflection(word, base);
    addEnglishForms(synonym, wanted, &forms);
    if (byCorpus && irregular_ != nullptr) {
      for (const std::string& form : irregular_->formsOf(synonym)) {
        if (inflection(form, synonym) == wanted) forms.add(form);
      }
    }
  }
  // A form the corpus has under the tag, made from the synonym by WordNet's rules or
  // irregular forms, is a word in that place: no dictionary needed.
  if (byCorpus) {
    for (std::string_view form : forms) {
      if (form != synonym && tagger->seenAs(form, tag) && hasEnglishBase(form, synonym)) return std::string(form);
    }
    // A synonym that is itself its past as well: "set" for "put".
    if (pastAsBase && tagger->seenAs(synonym, tag)) return std::string(synonym);
  }
  for (std::string_view form : forms) {
    if (form == synonym || !dictionary_->spell(form)) continue;
    bool based = english_ ? hasEnglishBase(form, synonym) ||
                                contains(dictionary_->suffixStems(form), synonym)
                          : contains(dictionary_->stems(form), synonym);
    if (based) return std::string(form);
  }
  return std::nullopt;
}

}  // namespace quorlex
