// The lookup and synonym commands: answers for single words.
#ifndef QUORLEX_TOOLS_CLI_LOOKUP_H_
#define QUORLEX_TOOLS_CLI_LOOKUP_H_

#include <string>
#include <vector>

#include "runtime/random.h"
#include "tools/cli_io.h"
#include "tools/cli_thesaurus.h"
#include "tools/status.h"

namespace quorlex::tools {

// Writes every meaning of each word (from `words`, or stdin's lines when it is empty):
// the word on a line, then each meaning indented, its label and its synonyms. With
// `json`, one JSON array instead, an object per word:
//   {"word": "...", "meanings": [{"label": "...", "gloss": "...", "synonyms": [...]}]}
// in UTF-8 when the locale's character set is UTF-8, else in ASCII with \u escapes.
// A word absent as given but present lower-cased is answered lower-cased.
//
// kNotFound when a word is absent (named on stderr; with `json` it still gets an object,
// without meanings), kFileError when reading or writing fails.
Status lookupWords(const Thesaurus& thesaurus, const std::vector<std::string>& words, bool json,
                   Output* output);

// Writes one random synonym of each word on a line, drawn from its lower-case form; a
// word without synonyms is written as it is. kNotFound when a word is absent (named on
// stderr), kFileError when reading or writing fails.
Status synonymWords(const Thesaurus& thesaurus, Random* random,
                    const std::vector<std::string>& words, Output* output);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_LOOKUP_H_
