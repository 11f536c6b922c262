// The lookup, synonym and forms commands: answers for single words.
#ifndef QUORLEX_TOOLS_CLI_LOOKUP_H_
#define QUORLEX_TOOLS_CLI_LOOKUP_H_

#include <string>
#include <vector>

#include "runtime/random.h"
#include "service/rewrite.h"
#include "tools/cli_io.h"
#include "tools/cli_thesaurus.h"
#include "tools/status.h"

namespace quorlex::tools {

// Writes every meaning of each word (from `words`, or stdin's lines when it is empty):
// the entry's word on a line, then each meaning indented, its label and its synonyms; a
// word found through a base form first gets a line "WORD: see BASE". With `json`, one
// JSON array instead, in the shape of service/entry_json.h, in UTF-8 when the locale's
// character set is UTF-8, else in ASCII with \u escapes.
//
// kNotFound when neither a word nor a base form of it is found (named on stderr; with
// `json` it still gets an object, with no entries), kFileError when reading or writing
// fails.
Status lookupWords(const CommandThesaurus& thesaurus, const std::vector<std::string>& words,
                   bool json, bool forms, Output* output);

// Writes one random synonym of each word on a line, in the word's form; a word without
// one is written as it is. kNotFound when a word is absent (named on stderr),
// kFileError when reading or writing fails.
Status synonymWords(const CommandThesaurus& thesaurus, Random* random,
                    const ReplacementOptions& options, const std::vector<std::string>& words,
                    Output* output);

// Writes each word and its base forms that are entries, separated by tabs, one word a
// line; the word itself comes first among them when it is an entry.
Status formsOfWords(const CommandThesaurus& thesaurus, const std::vector<std::string>& words,
                    Output* output);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_LOOKUP_H_
