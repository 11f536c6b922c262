// The synonyms that may replace one word where it stands, each already in the word's
// inflection and capitals, for front ends that offer a choice (an editor's quick fixes)
// rather than draw one at random.
//
//   quorlex::ReplacementFinder finder(th, {});
//   for (const quorlex::Replacement& r : finder.replacementsFor("Ran", 3, 8))
//     std::printf("%s [%s]\n", r.text.c_str(), r.kind.c_str());   // "Raced [synonym]"
#ifndef QUORLEX_SERVICE_REPLACEMENTS_H_
#define QUORLEX_SERVICE_REPLACEMENTS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "service/rewrite.h"
#include "service/thesaurus.h"

namespace quorlex {

struct Replacement {
  std::string text;   // in the word's form and case ("Raced" for "Ran")
  std::string kind;   // as Synonym::kind: "synonym", "similar term", ...
  std::string label;  // the label of the meaning it comes from ("(verb)")
};

class ReplacementFinder {
 public:
  // Reads the thesaurus's stop list, if it has one. Throws ThesaurusError when that
  // list cannot be read. `thesaurus` must outlive the finder.
  ReplacementFinder(const Thesaurus& thesaurus, const ReplacementOptions& options);

  // The replacements of `word` (UTF-8, as it stands in the text), at most `perMeaning`
  // from each meaning and `limit` in all:
  // synonyms proper first, meaning by meaning, then (with options.related) similar and
  // related terms, then (with options.generic) generic terms; never an antonym, never
  // the word itself, each text once. Found as the rewrite finds them: the word's entry,
  // its lower-case form's, else a base form's, whose synonyms are inflected like the
  // word and kept only when the form is verified. Empty for a stop word or a word with
  // no entry.
  //
  // `labels` chooses the meanings by part of speech ("(verb)"), for a caller that knows
  // the word's; empty: the rewrite's choice, from the word's inflection ("-ed" and
  // "-ing" forms take verb meanings, "-er" and "-est" adjective and adverb ones).
  std::vector<Replacement> replacementsFor(std::string_view word, std::size_t perMeaning,
                                           std::size_t limit,
                                           const std::vector<std::string>& labels = {}) const;

  // True when `word` is on the stop list (compared lower-cased).
  bool isStopWord(std::string_view word) const;

 private:
  const Thesaurus& thesaurus_;
  ReplacementOptions options_;
  std::unordered_set<std::string> stopWords_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_REPLACEMENTS_H_
