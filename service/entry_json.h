// The JSON shape of a lookup, shared by the command, the servers and the Python module:
//
//   {"word": "ran", "entries": [{"found": "run", "how": "forms", "meanings": [
//     {"label": "(verb)", "gloss": "(verb) travel rapidly (generic term)", "synonyms": [
//       {"text": "travel rapidly", "kind": "generic term"}, ...],
//      "definition": "move fast by using one's feet, ...",
//      "examples": ["Don't run--you'll be out of breath", ...], "usage": []}]}]}
//
// "gloss" is the meaning line's raw first field (its label and first synonym); the
// definition, examples and usage labels are empty without a senses file.
#ifndef QUORLEX_SERVICE_ENTRY_JSON_H_
#define QUORLEX_SERVICE_ENTRY_JSON_H_

#include <string>
#include <string_view>
#include <vector>

#include "service/thesaurus.h"

namespace quorlex {

// The object for `word` (UTF-8) and the entries found for it, on one line. With
// `asciiOnly`, every character past ASCII is written as a \u escape. Bytes of `word`
// that are not UTF-8 become U+FFFD.
std::string entriesJson(std::string_view word, const std::vector<Entry>& entries,
                        bool asciiOnly = false);

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_ENTRY_JSON_H_
