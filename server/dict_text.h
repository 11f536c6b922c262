// The text parts of DICT answers: a definition as the server writes it, words quoted as
// the protocol quotes them, and texts framed for the wire.
#ifndef QUORLEX_SERVER_DICT_TEXT_H_
#define QUORLEX_SERVER_DICT_TEXT_H_

#include <string>
#include <string_view>

#include "service/thesaurus.h"

namespace quorlex::server {

// The definition of `entry`, found for the word `asked`, as lines ending in LF: the
// entry's word; "ASKED: see WORD" when it was found through a base form; then each
// meaning, its label, its usage labels in brackets and its synonyms, then its definition
// on a line of its own, then the terms that are not synonyms proper (similar, related,
// generic terms, antonyms) on lines of their own, by kind:
//
//   run
//   ran: see run
//
//     (verb) [colloquialism] go, move
//       move fast by using one's feet
//       similar term: hurry, travel
//       antonym: walk
std::string definitionText(std::string_view asked, const Entry& entry);

// `text` between double quotes, a backslash before each quote and backslash in it.
std::string quoted(std::string_view text);

// Appends `text` to `*out` as a DICT text: each line ending in CR LF (an LF or CR LF in
// `text` ends a line; a lone CR is dropped), a '.' doubled at the start of a line, and
// the closing line ".".
void appendText(std::string_view text, std::string* out);

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_DICT_TEXT_H_
