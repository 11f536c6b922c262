// quorlex::Tagger: the part of speech of each word of English text, where it stands in
// its sentence, for the front ends that choose a meaning by it (the rewrite, the
// editor's code actions, the page).
//
//   const quorlex::Tagger& tagger = quorlex::Tagger::shared();  // loaded once a process
//   if (!tagger.ready()) std::fprintf(stderr, "%s\n", tagger.error().c_str());
//   std::vector<std::string_view> tokens = quorlex::splitTokens("He copies the houses.");
//   for (const quorlex::TokenTag& t : tagger.tag(tokens))  // PRP VBZ DT NNS .
//     std::printf("%s %s%s\n", t.fine.data(), quorlex::wordClassName(t.wordClass),
//                 t.unsure ? " (unsure)" : "");
//
// The model is a bigram hidden Markov model read at run time from Debian's
// liblingua-en-tagger-perl (words.yml: each word's Penn tag counts in a tagged corpus;
// tags.yml: the tag-to-tag transitions; unknown.yml: tags by word shape), decoded by
// Viterbi over each sentence, with forward-backward posteriors for the confidence.
// WordNet (wordnet-base) adds the parts of speech the corpus never saw a word in
// ("copies" as a verb) and those of words it lacks, by WordNet's own inflection rules,
// and gives each lemma's commonest part of speech from its sense counts.
//
// Both are outside packages, looked for at run time: without the model the tagger is
// not ready and says why (error()); without WordNet it tags from the model alone.
//
// Threads: once constructed, a Tagger is immutable and every const member may be called
// from any number of threads at once; a TagStream belongs to one thread at a time.
#ifndef QUORLEX_SERVICE_TAGGER_H_
#define QUORLEX_SERVICE_TAGGER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorlex {

// ## Results

// The coarse classes the thesaurus labels its meanings with. kOther is everything a
// rewrite never replaces: closed-class words (determiners, pronouns, prepositions,
// conjunctions, modals, particles), numbers, symbols and punctuation.
enum class WordClass : std::uint8_t {
  kNoun,       // (noun)
  kVerb,       // (verb), participles included
  kAdjective,  // (adj)
  kAdverb,     // (adv)
  kOther,
};

// "noun", "verb", "adj", "adv" or "other": the thesaurus's label without parentheses.
const char* wordClassName(WordClass wordClass);

// The Penn tags of an inflected word: first a verb's past tense, past participle, third
// person and gerund, then a noun's plural and an adjective's and adverb's comparative and
// superlative.
inline constexpr std::string_view kInflectedTags[] = {"VBD", "VBN", "VBZ", "VBG", "NNS",
                                                      "JJR", "JJS", "RBR", "RBS"};
constexpr std::size_t kInflectedVerbTags = 4;

// The tag of one token.
struct TokenTag {
  // The Penn Treebank tag ("NN", "VBZ", "JJ", "PRP$", "." ...), a NUL-terminated string
  // of static storage; empty for a token of white space alone and when the tagger is not
  // ready.
  std::string_view fine;
  WordClass wordClass = WordClass::kOther;
  // The posterior probability, over every tagging of the sentence, that the token is of
  // `wordClass`: from 0 to 1.
  float confidence = 0;
  // True when the class is not to be relied on: the confidence is under kSureFrom, or
  // the word is known neither to the model nor to WordNet. A rewrite leaves such a word.
  bool unsure = true;
};

// The confidence from which a tag is sure.
inline constexpr float kSureFrom = 0.9f;

// ## Tokens

// `text` (UTF-8) cut as the rewrite cuts it: words (runs of letters, an apostrophe
// between letters included) and runs of other characters, white space left out. The
// views point into `text`.
std::vector<std::string_view> splitTokens(std::string_view text);

// ## The tagger

struct TaggerOptions {
  // The folder of words.yml, tags.yml and unknown.yml.
  std::string modelDir = kDefaultModelDir;
  // WordNet's dict folder (index.*, *.exc, cntlist.rev); empty for none.
  std::string wordNetDir = kDefaultWordNetDir;

  static constexpr const char* kDefaultModelDir = "/usr/share/perl5/Lingua/EN/Tagger";
  static constexpr const char* kDefaultWordNetDir = "/usr/share/wordnet";

  // The defaults, each replaced by its environment variable where set and not empty:
  // QUORLEX_TAGGER_DATA for modelDir, WNSEARCHDIR (WordNet's own) for wordNetDir.
  static TaggerOptions fromEnvironment();
};

enum class TaggerStatus {
  kReady,       // the model is loaded
  kMissing,     // a model file does not exist (the package is not installed)
  kUnreadable,  // a model file exists but cannot be read
  kFormat,      // a model file is not what the tagger reads
};

class Tagger {
 public:
  // Loads the model from options.modelDir, and WordNet from options.wordNetDir when it
  // holds WordNet. Never throws but std::bad_alloc: a failure leaves a tagger that is not
  // ready, with status() and error() saying why. A WordNet folder that cannot be read is
  // no failure: the tagger works from the model alone (hasWordNet() is false).
  explicit Tagger(const TaggerOptions& options);
  ~Tagger();
  // Neither copyable nor movable: share it by reference (see shared()).
  Tagger(const Tagger&) = delete;
  Tagger& operator=(const Tagger&) = delete;

  // The tagger of TaggerOptions::fromEnvironment(), loaded on the first call; valid
  // until the process ends.
  static const Tagger& shared();

  TaggerStatus status() const { return status_; }
  bool ready() const { return status_ == TaggerStatus::kReady; }
  // Empty when ready; else "quorlex: no part-of-speech model: PATH: REASON", with what to
  // install or set.
  const std::string& error() const { return error_; }
  bool hasWordNet() const;

  // One tag for each of `tokens`, in order, the sentences in them cut as TagStream cuts
  // them. Every token is kOther and unsure when the tagger is not ready.
  std::vector<TokenTag> tag(const std::vector<std::string_view>& tokens) const;

  // The part of speech WordNet counts most senses of `lemma` in (sense counts from
  // cntlist.rev, one for each sense without a count): "still" gives kAdverb, "quiet"
  // kAdjective. Looked up as given, then in lower case. kOther when WordNet does not
  // have the word or was not loaded.
  WordClass commonestPart(std::string_view lemma) const;
  // Starts to load what commonestPart(lemma) reads first, so that the lookups of several
  // lemmas asked one after another overlap.
  void prefetchCommonestPart(std::string_view lemma) const;

  // True when the model's corpus has `word` under the Penn tag `fine` ("VBD"), looked up
  // as given, else in ASCII lower case: "led" and "took" are VBD there, "leaded" (an
  // adjective) and "taken" are not. False without the model and for an unknown tag.
  bool seenAs(std::string_view word, std::string_view fine) const;

  class Model;

 private:
  friend class TagStream;
  TaggerStatus status_ = TaggerStatus::kReady;
  std::string error_;
  std::unique_ptr<const Model> model_;
};

// A sentence is cut after this many tokens, so that memory stays bounded whatever the
// input.
inline constexpr std::size_t kMaxSentenceTokens = 200;

// Tags a stream of tokens sentence by sentence. A sentence ends at a token holding '.',
// '!' or '?' (not a decimal point, nor the period of an abbreviation the model knows,
// as in "Mr."), at a blank line (a token of white space holding two line ends), and
// after kMaxSentenceTokens tokens; a sentence cut for its length passes its last tag on
// to the next, so the cut costs little. With a tagger that is not ready, every token is
// a sentence of its own, kOther and unsure.
class TagStream {
 public:
  // REQUIRES: `tagger` outlives the stream.
  explicit TagStream(const Tagger& tagger);
  ~TagStream();
  // Not copyable: it holds the state of one stream.
  TagStream(const TagStream&) = delete;
  TagStream& operator=(const TagStream&) = delete;

  // Adds the next token (UTF-8, as splitTokens cuts; any other token is read whole).
  // True when it completes a sentence: sentence() then holds the tags of the tokens
  // added since the last sentence, this one included, until the next add() or finish().
  bool add(std::string_view token);
  // Ends the stream: true when tokens were pending, whose tags are then in sentence().
  bool finish();

  const std::vector<TokenTag>& sentence() const { return tags_; }

 private:
  class Decoder;
  std::unique_ptr<Decoder> decoder_;
  std::vector<TokenTag> tags_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_TAGGER_H_
