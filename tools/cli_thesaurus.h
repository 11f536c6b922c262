// The thesaurus pair the quorlex command works on: which files it is, opening them with
// the command's defaults (word forms, the data installed beside the command), and the
// conversions between the locale's character set and the UTF-8 of quorlex::Thesaurus.
#ifndef QUORLEX_TOOLS_CLI_THESAURUS_H_
#define QUORLEX_TOOLS_CLI_THESAURUS_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/charset.h"
#include "service/thesaurus.h"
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

// NAME=VALUE split at its first '=', for options that name thesauri (`-t NAME=PREFIX`):
// NAME of visible characters other than quotes and backslashes, and not "*" or "!", so
// that it serves as a DICT database name too. nullopt when `text` is not so.
std::optional<std::pair<std::string, std::string>> splitNamed(std::string_view text);
// What splitNamed asks of its text, for the message that refuses it.
inline constexpr const char* kNamedRule =
    "NAME=VALUE with a NAME of visible characters other than quotes and backslashes (and not * "
    "or !)";

// The folder of the data installed with the command: share/quorlex beside the folder
// that holds the executable.
std::string dataFolder();

// ## The open thesaurus

struct FormsOptions {
  bool exact = false;    // --exact: no word forms
  std::string hunspell;  // --hunspell PREFIX
};

class CommandThesaurus {
 public:
  // Not copyable: it owns the open thesaurus.
  CommandThesaurus() = default;
  CommandThesaurus(const CommandThesaurus&) = delete;
  CommandThesaurus& operator=(const CommandThesaurus&) = delete;

  // Opens the pair. kFileError with *error = "PATH: reason" when it cannot be opened.
  // A character set iconv does not know gets one warning on stderr; its text is then
  // taken for UTF-8.
  Status open(const PairPaths& paths, const FormsOptions& forms, std::string* error);

  const Thesaurus& thesaurus() const { return *thesaurus_; }

  // Locale text in UTF-8; false when it is not text of the locale.
  bool toUtf8(std::string_view text, std::string* out) const { return toUtf8_->convert(text, out); }
  // UTF-8 in the locale's character set; what it cannot hold becomes its nearest
  // likeness or '?'.
  void toLocale(std::string_view utf8, std::string* out) const { toLocale_->convert(utf8, out); }

  // Says once on stderr that word forms are unavailable, and why.
  void noteFormsUnavailable() const;

 private:
  std::unique_ptr<Thesaurus> thesaurus_;
  std::optional<Converter> toUtf8_;
  std::optional<Converter> toLocale_;
  mutable bool formsNoted_ = false;
};

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_THESAURUS_H_
