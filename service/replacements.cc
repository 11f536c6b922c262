#include "service/replacements.h"

#include <algorithm>
#include <optional>

#include "runtime/charset.h"
#include "runtime/culture.h"
#include "service/letters.h"
#include "service/resolver.h"
#include "service/text_file.h"
#include "service/thesaurus_impl.h"

namespace quorlex {

namespace {

enum class CaseForm { kAsGiven, kCapitalised, kAllCapitals };

CaseForm caseFormOf(const String& word) {
  std::size_t capitals = 0;
  std::size_t letters = 0;
  for (wchar_t c : word) {
    if (!isLetter(c)) continue;
    ++letters;
    capitals += isUpper(c) ? 1 : 0;
  }
  if (letters > 1 && capitals == letters) return CaseForm::kAllCapitals;
  return !word.empty() && isUpper(word.front()) ? CaseForm::kCapitalised : CaseForm::kAsGiven;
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

// The labels of the meanings an English inflection belongs to; empty when any will do.
std::vector<std::string> labelsFor(Inflection inflection) {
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

bool startsUpper(std::string_view text) { return !text.empty() && text[0] >= 'A' && text[0] <= 'Z'; }

// "'s" or "’s" when `word` ends with a possessive ending after at least one letter.
std::string_view possessiveEnding(std::string_view word) {
  for (std::string_view ending : {std::string_view("'s"), std::string_view("\xE2\x80\x99s"),
                                  std::string_view("'S"), std::string_view("\xE2\x80\x99S")}) {
    if (word.size() > ending.size() && word.substr(word.size() - ending.size()) == ending) {
      return ending;
    }
  }
  return {};
}

// The order replacements are offered in, by kind; kinds that are never offered have none.
enum class Rank { kSynonym, kRelated, kGeneric, kNever };

}  // namespace

ReplacementFinder::ReplacementFinder(const Thesaurus& thesaurus, const ReplacementOptions& options)
    : thesaurus_(thesaurus), options_(options) {
  if (thesaurus.stopListPath().empty()) return;
  forEachLine(readTextFile(thesaurus.stopListPath()), [this](std::string_view line) {
    if (!line.empty() && line.front() != '#') stopWords_.insert(lowerUtf8(line));
  });
}

bool ReplacementFinder::isStopWord(std::string_view word) const {
  return stopWords_.count(lowerUtf8(word)) != 0;
}

std::vector<Replacement> ReplacementFinder::replacementsFor(
    std::string_view word, std::size_t perMeaning, std::size_t limit,
    const std::vector<std::string>& labels) const {
  std::vector<Replacement> found;
  if (word.empty() || limit == 0 || isStopWord(word)) return found;
  const Thesaurus::Impl& impl = thesaurus_.impl();
  const WordForms* forms = impl.forms();

  // The entry and, for a word found through a base form, how to inflect its synonyms.
  std::string entry;
  std::string base;
  std::vector<std::string> chosenLabels = labels;
  std::vector<Meaning> meanings;
  std::string lower = lowerUtf8(word);
  std::string_view ending;
  auto findEntry = [&](std::string_view asked) {
    bool reached = false;
    resolve(impl, asked, forms != nullptr && forms->canInflect(), [&](const Resolved& r) {
      chosenLabels = labels;
      if (r.how == How::kForms) {
        if (labels.empty() && forms->english()) chosenLabels = labelsFor(r.inflection);
        base = r.entry;
        lower = lowerUtf8(asked);
      }
      reached = impl.meanings(r.entry, &meanings);
      if (reached) entry = r.entry;
      return !reached && r.how == How::kForms;
    });
    return reached;
  };
  if (!findEntry(word)) {
    // A possessive whose whole is no entry is replaced through its stem.
    ending = possessiveEnding(word);
    if (ending.empty()) return found;
    std::string_view stem = word.substr(0, word.size() - ending.size());
    if (isStopWord(stem) || !findEntry(stem)) return found;
  }

  auto rankOf = [this](const std::string& kind) {
    if (kind == kPlainSynonym) return Rank::kSynonym;
    if (kind == "similar term" || kind == "related term") {
      return options_.related ? Rank::kRelated : Rank::kNever;
    }
    if (kind == "generic term") return options_.generic ? Rank::kGeneric : Rank::kNever;
    return Rank::kNever;
  };
  CaseForm form = caseFormOf(utf8ToWide(word.substr(0, word.size() - ending.size())));
  bool inflecting = !base.empty();
  for (Rank rank : {Rank::kSynonym, Rank::kRelated, Rank::kGeneric}) {
    bool firstMeaning = true;
    for (const Meaning& meaning : meanings) {
      if (!chosenLabels.empty() &&
          std::find(chosenLabels.begin(), chosenLabels.end(), meaning.label) == chosenLabels.end()) {
        continue;
      }
      if (!firstMeaning && options_.sense == Sense::kFirst) break;
      firstMeaning = false;
      std::size_t taken = 0;
      for (const Synonym& synonym : meaning.synonyms) {
        if (found.size() == limit) return found;
        if (taken == perMeaning) break;
        if (synonym.text.empty() || rankOf(synonym.kind) != rank) continue;
        bool multiWord = synonym.text.find(' ') != std::string::npos;
        if (multiWord && (options_.single || inflecting)) continue;
        // A name among the synonyms of a common word ("Robert Brown" for "brown") is
        // another thing altogether.
        if (startsUpper(synonym.text) && !startsUpper(entry)) continue;
        std::optional<std::string> inflected =
            inflecting ? forms->inflect(synonym.text, lower, base) : synonym.text;
        if (!inflected) continue;
        std::string text = inCase(*inflected, form) + std::string(ending);
        if (lowerUtf8(text) == lowerUtf8(word)) continue;
        bool seen = std::any_of(found.begin(), found.end(),
                                [&](const Replacement& r) { return r.text == text; });
        if (seen) continue;
        found.push_back({std::move(text), synonym.kind, meaning.label});
        ++taken;
      }
    }
  }
  return found;
}

}  // namespace quorlex
