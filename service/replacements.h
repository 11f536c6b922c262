// The synonyms that may replace one word where it stands, each already in the word's
// inflection and capitals, for front ends that offer a choice (an editor's quick fixes)
// rather than draw one at random. The choice is the rewrite's (service/replacement.h):
// every candidate it could draw, listed in order.
//
//   quorlex::ReplacementFinder finder(th, {});
//   for (const quorlex::Replacement& r : finder.replacementsFor("Ran", 3, 8))
//     std::printf("%s [%s]\n", r.text.c_str(), r.kind.data());   // "Raced [synonym]"
#ifndef QUORLEX_SERVICE_REPLACEMENTS_H_
#define QUORLEX_SERVICE_REPLACEMENTS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/replacement.h"
#include "service/rewrite.h"
#include "service/thesaurus.h"

namespace quorlex {

struct Replacement {
  std::string text;  // in the word's form and case ("Raced" for "Ran")
  // kPlainSynonym, "similar or related term" or "generic term".
  std::string_view kind;
};

class ReplacementFinder {
 public:
  // Reads the thesaurus's stop list, if it has one. Throws ThesaurusError when that
  // list cannot be read. `thesaurus` must outlive the finder.
  ReplacementFinder(const Thesaurus& thesaurus, const ReplacementOptions& options);

  // The replacements of `word` (UTF-8, as it stands in the text), at most `perMeaning`
  // from each meaning and `limit` in all: synonyms proper first, meaning by meaning,
  // then (with options.related) similar and related terms, then (with options.generic)
  // generic terms; never an antonym, never the word itself, each text once. The
  // candidates are those the rewrite draws from, forms verified; none for a stop word.
  //
  // `wordClass` chooses the meanings by part of speech, for a caller that knows the
  // word's (a tagger's); without, the rewrite's choice, from the word's inflection.
  std::vector<Replacement> replacementsFor(std::string_view word, std::size_t perMeaning,
                                           std::size_t limit,
                                           std::optional<WordClass> wordClass = std::nullopt) const;

 private:
  // One chooser for each kind offered, in the order offered: each allows the kinds of
  // those before it and one more.
  struct Pass {
    Chooser chooser;
    std::string_view kind;
  };
  std::vector<Pass> passes_;
  StopWords stopWords_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_REPLACEMENTS_H_
