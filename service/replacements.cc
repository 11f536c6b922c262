/*
 * Lists a word's replacements by running the rewrite's candidate choice once per pass, each pass
 * allowing more kinds than the last. Later passes meet earlier synonyms again. The check against
 * the shared result list drops these, so a text keeps the kind of the first pass that gave it.
 */
#include "service/replacements.h"

#include <algorithm>

#include "runtime/charset.h"
#include "service/thesaurus_impl.h"

namespace quorlex {

ReplacementFinder::ReplacementFinder(const Thesaurus& thesaurus, const ReplacementOptions& options) {
  ReplacementOptions allowed = options;
  allowed.related = false;
  allowed.generic = false;
  passes_.push_back({Chooser(thesaurus, allowed), kPlainSynonym});
  if (options.related) {
    allowed.related = true;
    passes_.push_back({Chooser(thesaurus, allowed), "similar or related term"});
  }
  if (options.generic) {
    allowed.generic = true;
    passes_.push_back({Chooser(thesaurus, allowed), "generic term"});
  }
  if (!thesaurus.stopListPath().empty()) stopWords_.addFile(thesaurus.stopListPath());
}

std::vector<Replacement> ReplacementFinder::replacementsFor(
    std::string_view word, std::size_t perMeaning, std::size_t limit,
    std::optional<WordClass> wordClass) const {
  std::vector<Replacement> found;
  if (word.empty() || limit == 0) return found;
  std::string_view ending = possessiveEnding(word);
  // The ending is cut off first, since the small s of "NASA's" would count against all capitals.
  CaseForm form = caseFormOf(utf8ToWide(word.substr(0, word.size() - ending.size())));
  std::string lowerWord = lowerUtf8(word);
  Candidates candidates;
  for (const Pass& pass : passes_) {
    candidatesInText(pass.chooser, stopWords_, word, ending, &candidates, wordClass);
    // Counted afresh in each pass, as meanings left empty are dropped and indices can shift
    // between passes; with perMeaning 3, a later pass can add three more.
    std::vector<std::size_t> taken;
    candidates.forEach(pass.chooser.forms(), [&](std::size_t meaning, std::string_view synonym) {
      // forEach has no early stop, so a full list just ignores the remaining calls.
      if (found.size() == limit) return;
      if (taken.size() <= meaning) taken.resize(meaning + 1);
      if (taken[meaning] == perMeaning) return;
      std::string text = inCase(synonym, form);
      if (candidates.ofStem) text += ending;
      if (lowerUtf8(text) == lowerWord) return;
      if (std::any_of(found.begin(), found.end(), [&](const Replacement& r) { return r.text == text; })) {
        return;
      }
      found.push_back({std::move(text), pass.kind});
      ++taken[meaning];
    });
  }
  return found;
}

}  // namespace quorlex
