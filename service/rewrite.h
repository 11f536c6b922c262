// Synonyms chosen for a text: one random synonym of a word, and the rewrite engine that
// streams a text through, replacing words so that it still reads as the language.
//
//   quorlex::RewriteOptions options;                 // readable defaults, see below
//   options.rate = 0.3;
//   quorlex::Rewriter rewriter(th, options, quorlex::Random(1));
//   std::string out;
//   rewriter.write("The quick brown fox jumps over the lazy dog.\n", &out);
//   rewriter.finish(&out);                            // what a cut word held back
//
// The same thesaurus, options, seed and text give the same output, whether the text
// comes in one piece or in many.
#ifndef QUORLEX_SERVICE_REWRITE_H_
#define QUORLEX_SERVICE_REWRITE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/random.h"
#include "service/thesaurus.h"

namespace quorlex {

// ## Which synonyms replace a word

enum class Sense {
  kFirst,  // only the entry's first meaning (in WordNet the most frequent sense)
  kAny,    // a meaning drawn at random, then a synonym in it
};

// The sense named "first" or "any", the names every front end takes; nullopt for any
// other name.
std::optional<Sense> parseSense(std::string_view name);
// "first" or "any".
const char* senseName(Sense sense);

enum class Register {
  kStandard,  // no meaning whose usage labels say obscenity, ethnic slur, disparagement,
              // slang or archaism (where the thesaurus has a senses file)
  kAny,       // every meaning
};

// The register named "standard" or "any"; nullopt for any other name.
std::optional<Register> parseRegister(std::string_view name);
// "standard" or "any".
const char* registerName(Register usage);

// The defaults are those of a rewrite, where the synonym must fit the sentence.
struct ReplacementOptions {
  // Synonyms proper (no note) are always candidates; antonyms never are.
  bool related = false;  // similar and related terms too
  bool generic = false;  // generic terms too
  Sense sense = Sense::kFirst;
  bool single = false;  // one-word synonyms only (multi-word ones are otherwise used
                        // where the word needs no inflection, or its head can take it)
  Register usage = Register::kStandard;

  // The defaults for a word drawn alone (quorlex synonym, /api/v1/synonym, Python's
  // Thesaurus.synonym): it has no sentence to fit, so any meaning will do, and similar
  // and related terms are synonyms enough (an adjective has little else in WordNet); and
  // what it is shown for is the asker's to judge, so every register will do.
  static ReplacementOptions forWordAlone();
};

// What randomSynonym found for a word.
struct SynonymDraw {
  enum class Outcome {
    kAbsent,       // the word reaches no entry: not as given, lower-cased or by a base form
    kNoCandidate,  // it reaches one, but no synonym there is allowed or takes its form
    kSynonym,      // `synonym` holds the synonym drawn
  };
  Outcome outcome = Outcome::kAbsent;
  std::string synonym;  // UTF-8; empty unless kSynonym
};

// One synonym of `word` (UTF-8) drawn with `random` as the rewrite draws it: from the
// entry the word reaches as Thesaurus::lookup finds it, in the word's own inflection
// ("jumps" gives "leaps") and capitals.
SynonymDraw randomSynonym(const Thesaurus& thesaurus, std::string_view word, Random* random,
                          const ReplacementOptions& options = ReplacementOptions::forWordAlone());

// ## Rewriting a text

struct RewriteOptions : ReplacementOptions {
  double rate = 1.0;  // chance that a word with candidates is replaced, 0 to 1
  bool stopList = true;                // the thesaurus's stop list (stopListPath())
  std::vector<std::string> stopFiles;  // more words never replaced, one a line
  bool names = false;  // also replace capitalised words that do not start a sentence
  // The text's character set; empty for UTF-8. Words are converted for the lookup;
  // everything not replaced passes byte for byte.
  std::string charset;
  // Each word's part of speech read from its sentence by the tagger, for a thesaurus in
  // English: its replacement drawn only from the meanings of that part of speech, in the
  // inflection its tag gives, and a word the tagger is unsure of left as it is. Off, or
  // without the tagger's data (see note()), the word's form alone decides ("-ed" and
  // "-ing" draw from verb meanings, "-er" and "-est" from adjectives).
  bool pos = true;
};

class Rewriter {
 public:
  // Throws ThesaurusError when a stop file cannot be read, std::invalid_argument for a
  // rate outside 0 to 1 or a character set iconv does not know.
  Rewriter(const Thesaurus& thesaurus, const RewriteOptions& options, Random random);
  ~Rewriter();

  // Not copyable: it holds the state of one stream.
  Rewriter(const Rewriter&) = delete;
  Rewriter& operator=(const Rewriter&) = delete;
  Rewriter(Rewriter&&) noexcept;
  Rewriter& operator=(Rewriter&&) noexcept;

  // Appends the rewritten form of `text`, the next piece of the stream, to `*out`. The
  // word (or character) at the end of a piece is held back until the next piece or
  // finish() shows where it ends; memory stays bounded whatever the input.
  void write(std::string_view text, std::string* out);
  // Ends the stream: appends what was held back. The rewriter may start a new stream.
  void finish(std::string* out);

  // The whole of `text`, rewritten as one stream.
  std::string rewrite(std::string_view text);

  // Empty, or what the user should know of how the rewrite reads the text: that the
  // part-of-speech tagger was wanted but its data is missing, so the word forms decide.
  const std::string& note() const;

 private:
  class Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_REWRITE_H_
