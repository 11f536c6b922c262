/*
 * Builds a thesaurus from a WordNet database directory. The four data files are read into arrays
 * of synsets, words and pointers, and pointer offsets become array places once all four are
 * loaded. The index files then drive a builder, which makes one meaning line for each sense of a
 * lemma from its synset and the related ones. Finally the entries are sorted and written as data,
 * senses, index and, if there are any, irregular forms. Words and glosses are views into the
 * loaded texts, so the parts must stay in place until the output text is made.
 */
#include "tools/wordnet.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/sense_counts.h"
#include "service/sense_file.h"
#include "service/thesaurus.h"
#include "service/word_forms.h"
#include "tools/atomic_file.h"
#include "tools/cli_io.h"
#include "tools/index_builder.h"

namespace quorlex::tools {

namespace {

constexpr int kParts = 4;  // noun, verb, adjective, adverb: the order of an entry's meanings
// The place of adjectives in the arrays below. partOf returns these same places, and readIndex
// casts them to SenseCounts::Part, so the order cannot change in one spot alone.
constexpr int kAdjective = 2;
// Suffixes of the database's file names, as in data.adj and index.adj; the labels below are what a
// meaning line begins with.
constexpr std::array<const char*, kParts> kPartNames = {"noun", "verb", "adj", "adv"};
constexpr std::array<const char*, kParts> kLabels = {"(noun)", "(verb)", "(adj)", "(adv)"};

// The relations that reach the output. Pointers with other symbols are dropped while reading, so
// supporting one more means adding it here and in relationOf.
enum class Relation : std::uint8_t { kHypernym, kSimilar, kAntonym, kUsage };

// One link from a synset, or from a single word in it, to another. readPart fills `target` with an
// offset and resolvePointers replaces it by a place, so the code that builds entries may run only
// after both.
struct Pointer {
  Relation relation;
  std::uint8_t part;
  std::uint8_t sourceWord;  // 1-based word numbers; both 0 for a relation of whole synsets
  std::uint8_t targetWord;
  std::uint32_t target;  // the target's byte offset, then its place in its part's synsets
};

// Holds no words itself: they are words[firstWord] up to words[firstWord + wordCount - 1] of the
// same Part, and likewise for pointers. `line` is kept so that a pointer found bad later can still
// be reported at its line.
struct Synset {
  std::string_view gloss;
  std::uint32_t offset;
  std::uint32_t line;
  std::uint32_t firstWord;
  std::uint32_t firstPointer;
  std::uint16_t wordCount;
  std::uint16_t pointerCount;
};

// One data.POS file, its synsets in file order; words and pointers are held in one array
// each, a synset owning a run of them.
struct Part {
  // The views in `words` and in the glosses point into `text`, so the text must not change after
  // reading, and a copied Part would still refer to the text of the first.
  std::string path;
  std::string text;
  std::vector<Synset> synsets;
  std::vector<std::string_view> words;  // as the file spells them, markers removed
  std::vector<Pointer> pointers;

  // The place of the synset at `offset`, or -1.
  long find(std::uint32_t offset) const {
    // Binary search, which relies on readPart refusing offsets that do not strictly ascend.
    auto hit = std::lower_bound(synsets.begin(), synsets.end(), offset,
                                [](const Synset& s, std::uint32_t o) { return s.offset < o; });
    // lower_bound gives the first offset not below the wanted one, so a hit still has to be
    // compared: among 100, 250 and 400, asking for 200 lands on 250 and yields -1.
    return hit == synsets.end() || hit->offset != offset ? -1 : hit - synsets.begin();
  }
};

// Shows what the build is reading as "wordnet: reading FILE NN%" on one refreshed line
// of a terminal.
class Progress {
 public:
  explicit Progress(bool wanted) : shown_(wanted && isatty(STDERR_FILENO) == 1) {}
  // Wipes the progress line when the build ends, by success or by an early return, so that later
  // output starts on an empty line. Nothing is sent if nothing was drawn.
  ~Progress() {
    if (shown_ && started_) std::fputs("\r\x1b[K", stderr);
  }

  // Not copyable: one line of the terminal belongs to it.
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(const std::string& what, std::size_t done, std::size_t total) {
    if (!shown_) return;
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    // Called for each input line, so it redraws only when the label or the whole percentage
    // changes, at most 101 times for a file read from start to end.
    if (what == what_ && percent == percent_) return;
    what_ = what;
    percent_ = percent;
    started_ = true;
    // The carriage return goes back to the start of the line and the closing escape clears what a
    // longer earlier text left behind.
    std::fprintf(stderr, "\rwordnet: %s %3d%%\x1b[K", what.c_str(), percent);
    std::fflush(stderr);
  }

 private:
  bool shown_;
  bool started_ = false;
  std::string what_;
  int percent_ = -1;
};

// The space-separated fields of one database line.
class Fields {
 public:
  explicit Fields(std::string_view line) : rest_(line) {}

  // Cuts off the text up to the next space. An empty field counts as failure, so two spaces in a
  // row are refused like the end of the line.
  bool next(std::string_view* field) {
    if (rest_.empty()) return false;
    std::size_t space = rest_.find(' ');
    *field = rest_.substr(0, space);
    rest_ = space == std::string_view::npos ? std::string_view() : rest_.substr(space + 1);
    return !field->empty();
  }

  // Reads the next field as a number and leaves `*value` alone on failure. Eight characters are
  // the limit because eight hexadecimal digits just fill 32 bits, so the sum below cannot
  // overflow.
  bool number(int base, std::uint32_t* value) {
    std::string_view field;
    if (!next(&field) || field.size() > 8) return false;
    std::uint32_t result = 0;
    for (char c : field) {
      // A character that is no digit becomes `base` and fails the test below, as does a letter in
      // a decimal field: 'a' is 10, which is not below 10.
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : base;
      if (digit >= base) return false;
      result = result * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    *value = result;
    return true;
  }

 private:
  std::string_view rest_;
};

Status malformed(const std::string& path, std::size_t line, const std::string& what, std::string* error) {
  *error = path + ":" + std::to_string(line) + ": " + what;
  return Status::kFileError;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Takes one syntactic marker off the end of an adjective, so "galore(ip)" becomes "galore". A word
// that consists of the marker alone is kept, as nothing would be left of it.
std::string_view withoutMarker(std::string_view word) {
  for (std::string_view marker : {"(a)", "(p)", "(ip)"}) {
    if (word.size() > marker.size() && word.substr(word.size() - marker.size()) == marker) {
      return word.substr(0, word.size() - marker.size());
    }
  }
  return word;
}

// Maps a part-of-speech letter to its place in the arrays above, or -1. The satellite adjectives
// marked 's' share the adjectives' files and so their place.
int partOf(char symbol) {
  switch (symbol) {
    case 'n':
      return 0;
    case 'v':
      return 1;
    case 'a':
    case 's':
      return kAdjective;
    case 'r':
      return 3;
    default:
      return -1;
  }
}

// False means a relation the thesaurus has no use for, not an error: readPart skips such a pointer
// and goes on. Both hypernym symbols, for classes and for instances, count as one relation.
bool relationOf(std::string_view symbol, Relation* relation) {
  if (symbol == "@" || symbol == "@i") {
    *relation = Relation::kHypernym;
  } else if (symbol == "&") {
    *relation = Relation::kSimilar;
  } else if (symbol == "!") {
    *relation = Relation::kAntonym;
  } else if (symbol == ";u") {
    *relation = Relation::kUsage;
  } else {
    return false;
  }
  return true;
}

// Calls `visit` on each line but those beginning with a space, which hold the licence,
// and shows how far it has come as "reading FILE".
template <typename Visit>
Status forEachLine(const std::string& path, const std::string& text, Progress* progress, Visit visit) {
  // A path without a slash is used whole: rfind gives npos, and adding 1 wraps it to 0.
  std::string label = "reading " + path.substr(path.rfind('/') + 1);
  std::size_t line = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    progress->update(label, pos, text.size());
    std::size_t lf = text.find('\n', pos);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    // Skipped lines are counted as well, so that a number in an error message is the line an
    // editor shows.
    ++line;
    std::string_view content(text.data() + pos, end - pos);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    if (!content.empty() && content.front() != ' ') {
      // The first failure ends the walk and is passed on; the visitor has set the error text by
      // then.
      Status status = visit(content, line);
      if (status != Status::kOk) return status;
    }
    pos = end + 1;
  }
  // Inside the loop the position is a line's start and never reaches the size, so 100% has to be
  // shown here.
  progress->update(label, text.size(), text.size());
  return Status::kOk;
}

// Loads one data file: a line becomes a synset, with its words and kept pointers appended to the
// part's arrays. Targets remain byte offsets, since they may lie in files not read yet.
Status readPart(Part* part, Progress* progress, std::string* error) {
  Status status = readWholeFile(part->path, &part->text, error);
  if (status != Status::kOk) return status;
  return forEachLine(part->path, part->text, progress, [&](std::string_view line, std::size_t number) {
    Fields fields(line);
    Synset synset{};
    std::uint32_t ignored = 0;
    std::string_view type;
    std::uint32_t words = 0;
    // The word count is hexadecimal, so "0e" announces 14 words. It may not exceed 255 because a
    // pointer numbers words in a single byte.
    if (!fields.number(10, &synset.offset) || !fields.number(10, &ignored) || !fields.next(&type) ||
        !fields.number(16, &words) || words == 0 || words > 0xFF) {
      return malformed(part->path, number, "malformed synset line", error);
    }
    synset.line = static_cast<std::uint32_t>(number);
    // Taken before the words are appended, so it is the place of this synset's first word.
    synset.firstWord = static_cast<std::uint32_t>(part->words.size());
    synset.wordCount = static_cast<std::uint16_t>(words);
    for (std::uint32_t i = 0; i < words; ++i) {
      std::string_view word;
      if (!fields.next(&word) || !fields.number(16, &ignored)) {
        return malformed(part->path, number, "synset line ends inside its words", error);
      }
      part->words.push_back(withoutMarker(word));
    }
    std::uint32_t pointers = 0;
    // Decimal, unlike the word count: "010" is ten pointers, not sixteen.
    if (!fields.number(10, &pointers))
      return malformed(part->path, number, "synset line has no pointer count", error);
    synset.firstPointer = static_cast<std::uint32_t>(part->pointers.size());
    for (std::uint32_t i = 0; i < pointers; ++i) {
      std::string_view symbol;
      std::string_view targetPart;
      Pointer pointer{};
      std::uint32_t sourceTarget = 0;
      // The fields are checked even for a relation that is dropped next, because they must be
      // consumed in any case to reach the following pointer.
      if (!fields.next(&symbol) || !fields.number(10, &pointer.target) || !fields.next(&targetPart) ||
          targetPart.size() != 1 || partOf(targetPart[0]) < 0 || !fields.number(16, &sourceTarget) ||
          sourceTarget > 0xFFFF) {
        return malformed(part->path, number, "malformed pointer " + std::to_string(i + 1), error);
      }
      if (!relationOf(symbol, &pointer.relation)) continue;
      pointer.part = static_cast<std::uint8_t>(partOf(targetPart[0]));
      // The four hexadecimal digits hold two word numbers: 0301 is 0x0301, so the source is word 3
      // and the target word 1. 0000 links the synsets as a whole.
      pointer.sourceWord = static_cast<std::uint8_t>(sourceTarget >> 8);
      pointer.targetWord = static_cast<std::uint8_t>(sourceTarget & 0xFF);
      part->pointers.push_back(pointer);
    }
    // Counted from what was stored, since skipped pointers take no place in the array; the
    // announced number would run into the next synset's pointers.
    synset.pointerCount = static_cast<std::uint16_t>(part->pointers.size() - synset.firstPointer);
    // Searched from the start of the line, which passes over whatever stands between the last
    // pointer and the gloss. A line without a bar has an empty gloss.
    std::size_t bar = line.find('|');
    if (bar != std::string_view::npos) synset.gloss = trimmed(line.substr(bar + 1));
    // Equal offsets are refused along with falling ones, so a search by offset has at most one
    // answer.
    if (!part->synsets.empty() && part->synsets.back().offset >= synset.offset) {
      return malformed(part->path, number, "synset offsets out of order", error);
    }
    part->synsets.push_back(synset);
    return Status::kOk;
  });
}

// Turns each pointer's target offset into the target's place, checking its word numbers.
Status resolvePointers(std::array<Part, kParts>* parts, std::string* error) {
  // Needs all four parts loaded, since a pointer may lead from one to another. It must run once: a
  // second pass would look up places as though they were offsets.
  for (Part& part : *parts) {
    for (const Synset& synset : part.synsets) {
      for (std::uint32_t i = 0; i < synset.pointerCount; ++i) {
        Pointer& pointer = part.pointers[synset.firstPointer + i];
        const Part& targetPart = (*parts)[pointer.part];
        long target = targetPart.find(pointer.target);
        // A pointer between words must name both of them. One number at 0 and the other not is
        // refused below, so later code may test sourceWord alone.
        bool lexical = pointer.sourceWord != 0 || pointer.targetWord != 0;
        // The missing target is tested first, because the last condition uses `target` as an array
        // index. Checking the word numbers here lets the builder subtract 1 and index without
        // further tests.
        if (target < 0 ||
            (lexical &&
             (pointer.sourceWord == 0 || pointer.sourceWord > synset.wordCount || pointer.targetWord == 0 ||
              pointer.targetWord > targetPart.synsets[static_cast<std::size_t>(target)].wordCount))) {
          return malformed(part.path, synset.line,
                           "pointer to a missing synset or word (" + std::to_string(pointer.target) + ")", error);
        }
        pointer.target = static_cast<std::uint32_t>(target);
      }
    }
  }
  return Status::kOk;
}

// A synset's gloss split into its definition and its example sentences. The gloss is
// parts separated by ';' (outside quotes): those beginning with a double quote are
// examples, the others the definition. A quotation that ends a definition's part after
// ':', ',' or a parenthesised note ("actor: \"Hemingway favors active constructions\"")
// is an example too, and so is a later part that has lost its opening quote. Quotations
// joined by a comma or a space are one example each; an attribution after the closing
// quote is kept ("... - Shakespeare").
struct Gloss {
  std::string definition;
  std::vector<std::string> examples;
};

// One quotation without its opening quote: the text up to its closing quote, then its
// attribution, if any.
std::string exampleOf(std::string_view quoted) {
  // The last quote closes the quotation, so quotes inside it stay part of the example.
  std::size_t close = quoted.rfind('"');
  if (close == std::string_view::npos) return std::string(trimmed(quoted));
  std::string_view attribution = quoted.substr(close + 1);
  // Dashes and spaces before the name are removed because one " - " is put back below: `to be"
  // --Shakespeare` and `to be" - Shakespeare` both give `to be - Shakespeare`.
  while (!attribution.empty() && (attribution.front() == '-' || attribution.front() == ' ')) {
    attribution.remove_prefix(1);
  }
  std::string example(trimmed(quoted.substr(0, close)));
  if (!attribution.empty()) example.append(" - ").append(trimmed(attribution));
  return example;
}

// The quotations of `quoted` (text after an opening quote), split where a closing quote
// is followed by a comma or spaces and another opening quote.
void addExamples(std::string_view quoted, std::vector<std::string>* examples) {
  // With `he ran", "she ran"` the first closing quote is followed by a comma, a space and another
  // quote, so "he ran" is stored and `she ran"` remains. Its own closing quote has nothing after
  // it, the search ends, and the remainder is added after the loop.
  for (std::size_t from = 0;;) {
    std::size_t close = quoted.find('"', from);
    if (close == std::string_view::npos) break;
    std::size_t next = close + 1;
    while (next < quoted.size() && (quoted[next] == ',' || quoted[next] == ' ')) ++next;
    // At least one comma or space must lie between the two quotes; directly adjacent quotes do not
    // split the text.
    if (next > close + 1 && next < quoted.size() && quoted[next] == '"') {
      examples->push_back(exampleOf(quoted.substr(0, close + 1)));
      quoted.remove_prefix(next + 1);
      from = 0;
    } else {
      // This quote separates nothing, so the search goes on behind it while the text stays whole
      // for exampleOf.
      from = close + 1;
    }
  }
  if (!trimmed(quoted).empty()) examples->push_back(exampleOf(quoted));
}

Gloss splitGloss(std::string_view gloss) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  // The extra round at i == gloss.size() closes the last part, which has no semicolon after it.
  for (std::size_t i = 0; i <= gloss.size(); ++i) {
    if (i < gloss.size() && gloss[i] == '"') quoted = !quoted;
    // A semicolon inside quotes does not split: `small dog; "it barked; loudly"` has two parts,
    // not three.
    if (i == gloss.size() || (gloss[i] == ';' && !quoted)) {
      std::string_view part = trimmed(gloss.substr(start, i - start));
      // Empty parts are dropped here, which is what allows front() and back() to be called on each
      // part below.
      if (!part.empty()) parts.push_back(part);
      start = i + 1;
    }
  }
  Gloss result;
  auto define = [&result](std::string_view part) {
    if (!result.definition.empty()) result.definition.append("; ");
    result.definition.append(part);
  };
  for (std::string_view part : parts) {
    if (part.front() == '"') {
      addExamples(part.substr(1), &result.examples);
    } else if (!result.examples.empty()) {
      // After the first example, a part ending in a quote is taken for an example whose opening
      // quote is missing. Other parts still belong to the definition.
      if (part.back() == '"') {
        addExamples(part, &result.examples);
      } else {
        define(part);
      }
    } else {
      std::size_t open = part.find('"');
      std::string_view before = open == std::string_view::npos ? part : trimmed(part.substr(0, open));
      // The test on `open` makes sure that the final quote is not the opening one itself. The mark
      // before the quotation decides: `the letter "a"` has none, so the quoted text stays in the
      // definition.
      bool leadIn = part.back() == '"' && open + 1 < part.size() && !before.empty() &&
                    (before.back() == ':' || before.back() == ',' || before.back() == ')');
      if (leadIn) {
        // A colon or comma only led to the quotation and is cut off; a closing parenthesis belongs
        // to the definition's note and stays.
        if (before.back() != ')') before = trimmed(before.substr(0, before.size() - 1));
        define(before);
        addExamples(part.substr(open + 1), &result.examples);
      } else {
        define(part);
      }
    }
  }
  return result;
}

// Compares a word as the data file spells it with a lemma in lower case. Only `word` is folded,
// and only for ASCII letters, so the arguments cannot be swapped: "Paris" matches the lemma
// "paris", not the reverse.
bool sameLemma(std::string_view word, std::string_view lemma) {
  if (word.size() != lemma.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != lemma[i]) return false;
  }
  return true;
}

// One meaning line under construction: "LABEL|syn|syn...", each synonym once.
class MeaningLine {
 public:
  explicit MeaningLine(const char* label) : line_(label) {}

  // The mark is part of the comparison, so "dog" and "dog (generic term)" can both appear in a
  // line. Synonyms keep the order in which they are first added.
  void add(std::string_view word, std::string_view mark) {
    std::string synonym(word);
    std::replace(synonym.begin(), synonym.end(), '_', ' ');
    synonym.append(mark);
    if (std::find(synonyms_.begin(), synonyms_.end(), synonym) != synonyms_.end()) return;
    line_.append("|").append(synonym);
    synonyms_.push_back(std::move(synonym));
  }
  bool empty() const { return synonyms_.empty(); }
  const std::string& text() const { return line_; }

 private:
  std::string line_;
  std::vector<std::string> synonyms_;
};

// Collects entries in two phases: addSense once for each sense, then dataText once. dataText
// removes and sorts entries and moves texts out of them, which makes the places in `places_`
// stale, so no sense may be added afterwards.
class ThesaurusBuilder {
 public:
  explicit ThesaurusBuilder(const std::array<Part, kParts>& parts) : parts_(parts) {}

  // Adds the meaning of one sense of `lemma` (as the index spells it) to its entry, a
  // sense the corpus tagged `count` times.
  void addSense(std::string_view lemma, int part, std::size_t synsetPlace, std::uint32_t count) {
    // Keyed by lemma, so the senses of a noun and a verb spelled alike meet in one entry. A place
    // is stored and not a pointer, because the vector moves its entries as it grows.
    auto [slot, added] = places_.try_emplace(std::string(lemma), entries_.size());
    if (added) {
      std::string word(lemma);
      std::replace(word.begin(), word.end(), '_', ' ');
      entries_.push_back(Entry{std::move(word), 0, {}});
    }
    Entry& entry = entries_[slot->second];
    // Added before the possible early return below, so senses that produce no line still count
    // towards the total.
    entry.total += count;

    const Part& home = parts_[part];
    const Synset& synset = home.synsets[synsetPlace];
    // Marks which of the synset's words are the lemma itself. Those are left out as synonyms, and
    // links between single words count only if they start at one of them.
    std::vector<bool> own(synset.wordCount);
    MeaningLine line(kLabels[part]);
    for (std::uint16_t i = 0; i < synset.wordCount; ++i) {
      std::string_view word = home.words[synset.firstWord + i];
      own[i] = sameLemma(word, lemma);
      if (!own[i]) line.add(word, "");
    }
    addRelated(home, synset, own, Relation::kHypernym, " (generic term)", &line);
    // Asked for adjectives alone; a similar-to pointer in another part is read but does not reach
    // the line.
    if (part == kAdjective) addRelated(home, synset, own, Relation::kSimilar, " (similar term)", &line);
    addRelated(home, synset, own, Relation::kAntonym, " (antonym)", &line);
    // A synset holding just the lemma and linked to nothing would give a bare label. The entry
    // stays, perhaps without meanings, until dataText removes it.
    if (line.empty()) return;
    entry.meanings.push_back(EntryMeaning{line.text(), count, static_cast<std::uint8_t>(part),
                                          static_cast<std::uint32_t>(synsetPlace), usageOf(home, synset, own)});
  }

  // The data file: the encoding line, then the entries in byte order, each one's
  // meanings the most tagged first; `senses` gets what they mean, entry by entry.
  std::string dataText(SenseFileWriter* senses) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& entry) { return entry.meanings.empty(); }),
                   entries_.end());
    // An unstable sort will do, as no two entries share a word. Sorting waits until underscores
    // have become spaces, because a space and an underscore fall on different sides of the letters
    // and digits.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.word < b.word; });
    // 6 is the length of "UTF-8\n". An entry header adds its word, a bar, a line feed and room for
    // six digits of the count, hence the 8; a meaning adds its line feed.
    std::size_t size = 6;
    for (const Entry& entry : entries_) {
      size += entry.word.size() + 8;
      for (const EntryMeaning& meaning : entry.meanings) size += meaning.line.size() + 1;
    }
    std::string text;
    text.reserve(size);
    text.append("UTF-8\n");
    SenseEntry described;
    for (Entry& entry : entries_) {
      // Stable: untagged senses, and senses tagged alike, keep WordNet's order.
      std::stable_sort(entry.meanings.begin(), entry.meanings.end(),
                       [](const EntryMeaning& a, const EntryMeaning& b) { return a.count > b.count; });
      text.append(entry.word).append("|").append(std::to_string(entry.meanings.size())).append("\n");
      described.word = entry.word;
      described.total = entry.total;
      described.senses.clear();
      for (EntryMeaning& meaning : entry.meanings) {
        text.append(meaning.line).append("\n");
        // Glosses are split only now, for senses that are written, by way of the part and place
        // saved with the meaning.
        Gloss gloss = splitGloss(parts_[meaning.part].synsets[meaning.synset].gloss);
        described.senses.push_back(SenseText{meaning.count, std::move(gloss.definition),
                                             std::move(gloss.examples), std::move(meaning.usage)});
      }
      // Handed over in the same order as the entries in the text, with senses in the order of
      // their meaning lines.
      senses->add(described);
    }
    return text;
  }

 private:
  // `part` and `synset` lead back to the gloss, which is not copied; `count` decides the order
  // within the entry.
  struct EntryMeaning {
    std::string line;
    std::uint32_t count;
    std::uint8_t part;
    std::uint32_t synset;
    std::vector<std::string> usage;
  };
  struct Entry {
    std::string word;
    std::uint64_t total;  // the tags of every sense, those without a meaning line too
    std::vector<EntryMeaning> meanings;
  };

  // Appends the targets of one relation to the line, each followed by `mark`. It relies on
  // resolved pointers, where `target` is a place.
  void addRelated(const Part& home, const Synset& synset, const std::vector<bool>& own, Relation relation,
                  std::string_view mark, MeaningLine* line) const {
    for (std::uint16_t i = 0; i < synset.pointerCount; ++i) {
      const Pointer& pointer = home.pointers[synset.firstPointer + i];
      if (pointer.relation != relation) continue;
      const Part& there = parts_[pointer.part];
      const Synset& target = there.synsets[pointer.target];
      // A link between whole synsets brings in all the target's words. Otherwise one word is
      // added, and only if the link starts at the lemma: in a synset of "big" and "large", an
      // antonym of "large" is no antonym of "big".
      if (pointer.sourceWord == 0) {
        for (std::uint16_t k = 0; k < target.wordCount; ++k) line->add(there.words[target.firstWord + k], mark);
      } else if (own[pointer.sourceWord - 1u]) {
        line->add(there.words[target.firstWord + pointer.targetWord - 1u], mark);
      }
    }
  }

  // The usage domains of the synset, and of the lemma's own word in it: each target's
  // first word, underscores as spaces ("ethnic slur").
  std::vector<std::string> usageOf(const Part& home, const Synset& synset, const std::vector<bool>& own) const {
    std::vector<std::string> usage;
    for (std::uint16_t i = 0; i < synset.pointerCount; ++i) {
      const Pointer& pointer = home.pointers[synset.firstPointer + i];
      // The zero test must come first, as own[0 - 1u] would lie far outside the vector.
      bool ofThisWord = pointer.sourceWord == 0 || own[pointer.sourceWord - 1u];
      if (pointer.relation != Relation::kUsage || !ofThisWord) continue;
      const Part& there = parts_[pointer.part];
      // A first word exists in any synset, because readPart refuses a word count of 0.
      std::string label(there.words[there.synsets[pointer.target].firstWord]);
      std::replace(label.begin(), label.end(), '_', ' ');
      if (std::find(usage.begin(), usage.end(), label) == usage.end()) usage.push_back(std::move(label));
    }
    return usage;
  }

  // Held by reference, so the array has to outlive the builder.
  const std::array<Part, kParts>& parts_;
  std::unordered_map<std::string, std::size_t> places_;
  std::vector<Entry> entries_;
};

// `counts` is null for a database without tag counts.
Status readIndex(const std::string& path, int part, const std::array<Part, kParts>& parts,
                 const SenseCounts* counts, ThesaurusBuilder* builder, Progress* progress, std::string* error) {
  // Gone when this function returns, so the builder copies the lemma and keeps no view of it.
  std::string text;
  Status status = readWholeFile(path, &text, error);
  if (status != Status::kOk) return status;
  return forEachLine(path, text, progress, [&](std::string_view line, std::size_t number) {
    Fields fields(line);
    std::string_view lemma;
    std::string_view partField;
    std::uint32_t senses = 0;
    std::uint32_t pointerTypes = 0;
    std::string_view skipped;
    bool ok = fields.next(&lemma) && fields.next(&partField) && fields.number(10, &senses) &&
              fields.number(10, &pointerTypes);
    // The pointer symbols, and the two counts after them, are read just to reach the offsets. `ok`
    // stops the loop at the first missing field, however large the announced number is.
    for (std::uint32_t i = 0; ok && i < pointerTypes; ++i) ok = fields.next(&skipped);
    ok = ok && fields.next(&skipped) && fields.next(&skipped);
    if (!ok) return malformed(path, number, "malformed index line", error);
    for (std::uint32_t i = 0; i < senses; ++i) {
      std::uint32_t offset = 0;
      if (!fields.number(10, &offset)) return malformed(path, number, "index line ends inside its senses", error);
      // Looked up in this index's own part only: offsets are positions within one file, so the
      // same number may occur in another.
      long place = parts[part].find(offset);
      if (place < 0) {
        return malformed(path, number,
                         "sense " + std::to_string(offset) + " is not a synset of " + parts[part].path, error);
      }
      // Sense numbers start at 1, hence i + 1. Senses are added in the order of the line, which
      // the stable sort in dataText keeps among equal counts.
      std::uint32_t count = counts == nullptr ? 0 : counts->count(lemma, static_cast<SenseCounts::Part>(part), i + 1);
      builder->addSense(lemma, part, static_cast<std::size_t>(place), count);
    }
    return Status::kOk;
  });
}

}  // namespace

// Does all the reading and building in memory before the first file is written, so bad input
// leaves existing output files alone.
Status buildFromWordNet(const std::string& wnDir, const std::string& outPrefix, const WordNetOptions& options,
                        std::string* error) {
  Progress progress(options.progress);
  std::array<Part, kParts> parts;
  for (int i = 0; i < kParts; ++i) {
    parts[i].path = wnDir + "/data." + kPartNames[i];
    Status status = readPart(&parts[i], &progress, error);
    if (status != Status::kOk) return status;
  }
  Status status = resolvePointers(&parts, error);
  if (status != Status::kOk) return status;

  // A database without tag counts keeps WordNet's order of meanings.
  std::optional<SenseCounts> counts;
  try {
    counts = SenseCounts::readFile(wnDir + "/cntlist.rev");
  } catch (const ThesaurusError& failure) {
    // Only a missing file is tolerated; one that exists but cannot be read or parsed stops the
    // build, since its counts would otherwise be lost in silence.
    if (failure.kind() != ThesaurusError::Kind::kNotFound) {
      *error = failure.what();
      return Status::kFileError;
    }
    report(failure.path() + ": no sense tag counts, so meanings are in WordNet's order");
  }

  ThesaurusBuilder builder(parts);
  for (int i = 0; i < kParts; ++i) {
    // The parts are read in the order of the arrays, which puts noun meanings before verb meanings
    // where tag counts are equal.
    status = readIndex(wnDir + "/index." + kPartNames[i], i, parts, counts ? &*counts : nullptr, &builder,
                       &progress, error);
    if (status != Status::kOk) return status;
  }

  // A database without exception lists makes a thesaurus without irregular forms.
  std::string forms;
  try {
    forms = IrregularForms::readWordNet(wnDir).toFileText();
  } catch (const ThesaurusError& failure) {
    if (failure.kind() != ThesaurusError::Kind::kNotFound) {
      *error = failure.what();
      return Status::kFileError;
    }
  }

  SenseFileWriter senses;
  // Fills `senses` as it builds the text, so senses.text below must come after it.
  std::string data = builder.dataText(&senses);
  std::string index;
  // The index is made from the very bytes written later, so its offsets fit them. The file name
  // serves only for error messages; nothing is read from disk.
  status = buildIndexFromBytes(outPrefix + ".dat", data, &index, error);
  if (status == Status::kOk && !forms.empty()) {
    status = writeFileAtomically(outPrefix + ".forms", forms, error);
  }
  // From here each write runs only if the one before succeeded, with the index last. Files already
  // replaced are not put back when a later write fails.
  if (status == Status::kOk) status = writeFileAtomically(outPrefix + ".senses", senses.text(data.size()), error);
  if (status == Status::kOk) status = writeFileAtomically(outPrefix + ".dat", data, error);
  if (status == Status::kOk) status = writeFileAtomically(outPrefix + ".idx", index, error);
  return status;
}

}  // namespace quorlex::tools
