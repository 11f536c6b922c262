// WordNet's sense tag counts: how often its sense-tagged corpus used each sense of each
// lemma, from the database's cntlist.rev. The English thesaurus orders meanings by them.
//
//   SenseCounts counts = SenseCounts::readFile("/usr/share/wordnet/cntlist.rev");
//   counts.count("run", IrregularForms::Part::kVerb, 1);   // 106: "move fast by using one's feet"
#ifndef QUORLEX_SERVICE_SENSE_COUNTS_H_
#define QUORLEX_SERVICE_SENSE_COUNTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/word_forms.h"

namespace quorlex {

// One line of a cntlist.rev, "KEY NUMBER COUNT": the lemma and part of speech of its sense
// key "lemma%T:..." (T: 1 noun, 2 verb, 3 or 5 adjective, 4 adverb), the sense's place in
// that part's index line of the lemma, and its count.
struct SenseCountLine {
  std::string_view lemma;
  IrregularForms::Part part{};
  std::uint64_t number = 0;
  std::uint64_t count = 0;
};

// False when `line` is not such a line (NUMBER 0 included).
bool readSenseCountLine(std::string_view line, SenseCountLine* read);

class SenseCounts {
 public:
  using Part = IrregularForms::Part;

  // Reads a cntlist.rev, lines as SenseCountLine reads them. The number decides which
  // sense a count belongs to, even where the key would name another; counts of one
  // sense on several lines add up. Throws ThesaurusError: kNotFound when the file is
  // missing, kFormat ("PATH:LINE: ...") when a line is none of these.
  static SenseCounts readFile(const std::string& path);

  // The count of sense `number` (1-based, in the index's order) of `lemma` in `part`,
  // the lemma as the index files spell it (lower case, '_' for a space); 0 for a sense
  // the corpus never tagged or the file does not know.
  std::uint32_t count(std::string_view lemma, Part part, std::uint32_t number) const;

 private:
  // Keyed by the part's letter (n, v, a, r) followed by the lemma; each sense's count
  // at its number - 1.
  std::unordered_map<std::string, std::vector<std::uint32_t>> counts_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_SENSE_COUNTS_H_
