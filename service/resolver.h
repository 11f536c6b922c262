// The order in which a word reaches the entries of a thesaurus: lookups, base forms and
// the rewrite's choice of synonyms all follow it.
#ifndef QUORLEX_SERVICE_RESOLVER_H_
#define QUORLEX_SERVICE_RESOLVER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/thesaurus_impl.h"
#include "service/word_forms.h"

namespace quorlex {

// One entry a word reaches.
struct Resolved {
  std::string entry;  // the entry's word (UTF-8)
  How how = How::kExact;
  // For How::kForms: the base form the word forms gave, which is the entry or has it as
  // its lower-case form (Hunspell keeps the capitals of German nouns, "Haus", where a
  // thesaurus may index "haus"), how the lower-cased word is inflected from the entry,
  // and the word as given or lower-cased that gave the base (valid during `visit`), for
  // WordForms::partsOf. Empty and kNone for the other ways.
  std::string base;
  Inflection inflection = Inflection::kNone;
  std::string_view form;
  // For How::kExact and How::kLowerCase: the entry's place in the index, as entryPlace()
  // gives it, so that reading the entry need not search for it again.
  std::optional<std::size_t> place;
};

// The entries `word` reaches through its base forms, as resolve() shows them, `lower`
// its lower-case form: those of the word as given, else those of `lower`, no entry
// twice and none that is `word` itself.
// REQUIRES: thesaurus.forms() is not null.
std::vector<Resolved> baseEntries(const Thesaurus::Impl& thesaurus, std::string_view word, std::string_view lower);

// Shows `visit` (called as bool(const Resolved&)) the entries `word` (UTF-8) reaches, in
// the order lookups show them, until it returns false: the word as given when it is an
// entry, else its lower-case form (under the calling thread's culture) when that is;
// then, with `useForms` and word forms at hand, each base form that is an entry, as
// given or lower-cased, most likely first, no entry twice ("made" reaches "made", then
// "make"). The base forms are worked out only when `visit` asks for more than the first
// way. A template, so that the rewrite's visitor, called for every new word, is no
// function object of its own.
template <typename Visit>
void resolve(const Thesaurus::Impl& thesaurus, std::string_view word, bool useForms, Visit visit) {
  // The word as given or lower-cased, when it is an entry: shown first, and not again.
  std::optional<std::string_view> shown;
  if (std::optional<std::size_t> place = thesaurus.entryPlace(word)) {
    shown = word;
    if (!visit(Resolved{std::string(word), How::kExact, {}, Inflection::kNone, {}, place})) return;
  }
  std::string lowered;
  std::string_view lower = lowerUtf8(word, &lowered);
  if (!shown && lower != word) {
    if (std::optional<std::size_t> place = thesaurus.entryPlace(lower)) {
      shown = lower;
      if (!visit(Resolved{std::string(lower), How::kLowerCase, {}, Inflection::kNone, {}, place})) return;
    }
  }
  if (!useForms || thesaurus.forms() == nullptr) return;
  for (const Resolved& resolved : baseEntries(thesaurus, word, lower)) {
    if (resolved.entry == shown) continue;
    if (!visit(resolved)) return;
  }
}

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_RESOLVER_H_
