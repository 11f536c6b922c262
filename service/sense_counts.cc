/*
 * Turns a tag count file into a lookup from lemma, part of speech and sense number to a count.
 * readFile passes each line to readSenseCountLine, which gets the lemma and part through
 * partOfKey, and adds the count to a vector stored under the string keyOf builds. count() builds
 * the same string, so a change to keyOf changes both storing and finding.
 */
#include "service/sense_counts.h"

#include <algorithm>
#include <limits>

#include "service/text_file.h"
#include "service/thesaurus.h"

namespace quorlex {

namespace {

// Indexed by the numeric value of Part, so the letters must stay in the enum's order.
constexpr char kPartLetters[] = "nvar";

std::string keyOf(std::string_view lemma, SenseCounts::Part part) {
  std::string key(1, kPartLetters[static_cast<int>(part)]);
  key.append(lemma);
  return key;
}

// The part a sense key's type digit names: "run%2:38:00::" is a verb.
bool partOfKey(std::string_view key, std::string_view* lemma, SenseCounts::Part* part) {
  std::size_t percent = key.find('%');
  // An empty lemma is refused, and so is a '%' that ends the key, since no digit follows it.
  if (percent == 0 || percent == std::string_view::npos || percent + 1 >= key.size()) return false;
  *lemma = key.substr(0, percent);
  switch (key[percent + 1]) {
    case '1':
      *part = SenseCounts::Part::kNoun;
      return true;
    case '2':
      *part = SenseCounts::Part::kVerb;
      return true;
    case '3':
    case '5':
      *part = SenseCounts::Part::kAdjective;
      return true;
    case '4':
      *part = SenseCounts::Part::kAdverb;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool readSenseCountLine(std::string_view line, SenseCountLine* read) {
  std::size_t first = line.find(' ');
  std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // In "run%2:38:00:: 1 106" the spaces are at 13 and 15. The tests run left to right, so no
  // substr works from a missing space; on false `*read` may be partly filled.
  return second != std::string_view::npos && partOfKey(line.substr(0, first), &read->lemma, &read->part) &&
         parseDecimal(line.substr(first + 1, second - first - 1), &read->number) && read->number != 0 &&
         parseDecimal(line.substr(second + 1), &read->count);
}

SenseCounts SenseCounts::readFile(const std::string& path) {
  std::string text = readTextFile(path);
  SenseCounts result;
  std::size_t lineNumber = 0;
  forEachLine(text, [&](std::string_view line) {
    ++lineNumber;
    if (line.empty()) return;
    SenseCountLine read;
    if (!readSenseCountLine(line, &read)) {
      throw ThesaurusError(ThesaurusError::Kind::kFormat, path + ":" + std::to_string(lineNumber),
                           "not a sense count line (KEY NUMBER COUNT)");
    }
    // No index line holds that many senses (WordNet's longest has 75): a number past
    // it names nothing, and would only cost memory.
    constexpr std::uint64_t kMostSenses = 1000;
    if (read.number > kMostSenses) return;
    std::vector<std::uint32_t>& senses = result.counts_[keyOf(read.lemma, read.part)];
    // Only ever grows, filling with zeros: a first line for sense 3 makes three counts, the first
    // two 0.
    if (senses.size() < read.number) senses.resize(static_cast<std::size_t>(read.number));
    std::uint32_t& total = senses[static_cast<std::size_t>(read.number - 1)];
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
    total = static_cast<std::uint32_t>(std::min<std::uint64_t>(total + read.count, kMost));
  });
  return result;
}

std::uint32_t SenseCounts::count(std::string_view lemma, Part part, std::uint32_t number) const {
  auto found = counts_.find(keyOf(lemma, part));
  // Zero must be ruled out before the `number - 1` below, which would wrap.
  if (found == counts_.end() || number == 0 || number > found->second.size()) return 0;
  return found->second[number - 1];
}

}  // namespace quorlex
