// The thesaurus pair the quorlex command works on: which files it is, opening them with a
// message that says what went wrong, and the character-set conversions between the
// files' encoding and the locale's.
#ifndef QUORLEX_TOOLS_CLI_THESAURUS_H_
#define QUORLEX_TOOLS_CLI_THESAURUS_H_

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/wordvane.h"
#include "runtime/random.h"
#include "tools/status.h"

namespace quorlex::tools {

// ## Choosing the pair

// What the command line says about the pair: a prefix (-t), or both files by name.
struct PairOptions {
  std::string prefix;
  std::string idx;
  std::string dat;
};

struct PairPaths {
  std::string idx;
  std::string dat;
  bool builtIn = false;  // the English thesaurus, for want of any other
};

// The pair to open: the named files; else PREFIX.idx/.dat from -t; else the prefix in
// QUORLEX_THESAURUS when it is set and not empty; else th_en_US_new.idx/.dat in the
// current directory when both exist; else the English thesaurus built from WordNet,
// share/quorlex/th_en_US_wordnet.idx/.dat beside the folder that holds the executable.
PairPaths choosePair(const PairOptions& options);

// ## Character sets

// One direction of conversion with iconv. A converter between two names of the same
// character set copies bytes as they are.
class Converter {
 public:
  // What becomes of a character that cannot be converted.
  enum class Failure {
    kReplace,  // its nearest likeness in the target, else '?' for each of its bytes
    kReject,   // the whole conversion fails
  };

  // A converter that copies bytes as they are.
  Converter() = default;
  // Not copyable (it owns an iconv descriptor); movable.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  Converter(Converter&& other) noexcept;
  Converter& operator=(Converter&& other) noexcept;
  ~Converter();

  // A converter from `from` to `to`. False when a name is empty or unknown to iconv;
  // `*converter` is then left as it was.
  static bool open(const std::string& from, const std::string& to, Failure failure,
                   Converter* converter);

  // Appends `in`, converted, to `*out`. False only for kReject when a character cannot
  // be converted; `*out` then ends in a part of the result.
  bool convert(std::string_view in, std::string* out) const;

 private:
  iconv_t descriptor_ = nullptr;  // null: bytes are copied
  Failure failure_ = Failure::kReplace;
};

// The character set of the C library's current locale (LC_CTYPE).
std::string localeCharset();
// True when `charset` names UTF-8 in any spelling ("UTF-8", "utf8").
bool isUtf8(std::string_view charset);

// ## The open thesaurus

// The synonyms of each meaning of one word, kept in one block so that many words can
// be held at a small cost.
class Candidates {
 public:
  Candidates() = default;
  // Copyable and movable: a plain value.
  Candidates(const Candidates&) = default;
  Candidates& operator=(const Candidates&) = default;
  Candidates(Candidates&&) = default;
  Candidates& operator=(Candidates&&) = default;

  bool empty() const { return meanings_ == 0; }
  void clear();
  // Starts the next meaning; addSynonym adds to the last one started.
  void addMeaning();
  void addSynonym(std::string_view synonym);

  // A synonym drawn as the library's random synonym draws it: a meaning first, each
  // equally likely, then one of its synonyms. Empty when the meaning has none, or the
  // synonym drawn is empty.
  // REQUIRES: !empty().
  std::string_view draw(Random* random) const;

  // Bytes of memory a copy holds, roughly (a copy has no spare capacity).
  std::size_t memoryUse() const;

 private:
  // Where each meaning's synonyms end among all synonyms, then where each synonym ends
  // in text_: one block, since a draw reads both.
  std::vector<std::uint32_t> ends_;
  std::uint32_t meanings_ = 0;
  std::string text_;  // every synonym, one after another
};

// One meaning as the data has it, in the file's character set.
struct Meaning {
  std::string label;  // before the first '|'; empty when the core dropped it from the gloss
  std::string gloss;
  std::vector<std::string> synonyms;
};

class Thesaurus {
 public:
  Thesaurus() = default;
  // Neither copyable nor movable: it owns the Wordvane, which is neither.
  Thesaurus(const Thesaurus&) = delete;
  Thesaurus& operator=(const Thesaurus&) = delete;

  // Opens the pair. kFileError with *error = "PATH: strerror" when a file cannot be
  // opened or read, or "PATH: ..." when the library could not load it. An encoding
  // that iconv does not know gets one warning on stderr; text then passes unconverted.
  Status open(const PairPaths& paths, std::string* error);

  // Each appends `text`, converted, to `*out`.
  // Locale text to the file's character set; false when a character has no place there.
  bool toFile(std::string_view text, std::string* out) const { return toFile_.convert(text, out); }
  // File text to the locale's character set; what it cannot hold becomes its nearest
  // likeness or '?'.
  void toLocale(std::string_view text, std::string* out) const { toLocale_.convert(text, out); }
  // File text to UTF-8, the same way.
  void fileToUtf8(std::string_view text, std::string* out) const { fileToUtf8_.convert(text, out); }
  // Locale text to UTF-8, the same way.
  void localeToUtf8(std::string_view text, std::string* out) const {
    localeToUtf8_.convert(text, out);
  }

  // Every meaning of the exact word `word` (file's character set) in `*meanings`;
  // false when there is none.
  bool lookup(const std::string& word, std::vector<Meaning>* meanings) const;

  // The synonyms of each meaning of `lower`, a lower-case word in the locale's character
  // set, converted to the locale's character set and without a trailing marker such as
  // " (generic term)". The word is cut to 100 bytes in the file's character set, as the
  // library's random synonym cuts it. False, with `*candidates` empty, when the
  // thesaurus has nothing for it.
  bool candidates(std::string_view lower, Candidates* candidates) const;

 private:
  std::unique_ptr<Wordvane> wordvane_;
  Converter toFile_;
  Converter toLocale_;
  Converter fileToUtf8_;
  Converter localeToUtf8_;
};

// `word` (locale's character set) lower-cased under the current culture.
std::string lowerCase(std::string_view word);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_THESAURUS_H_
