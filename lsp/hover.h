// What a hover shows of a word: its entries as Markdown.
#ifndef QUORLEX_LSP_HOVER_H_
#define QUORLEX_LSP_HOVER_H_

#include <string>
#include <string_view>
#include <vector>

#include "service/thesaurus.h"

namespace quorlex::lsp {

// The entries found for `word` as Markdown: a line saying which base an inflected word
// was found under ("ran: see run"), then each entry's meanings grouped by their label
// in the order the entry gives them, each meaning's usage labels and definition where
// the thesaurus has them, then its synonyms proper, then its similar, related and broader
// terms, antonyms marked as such. Empty for no entries.
std::string hoverMarkdown(std::string_view word, const std::vector<Entry>& entries);

}  // namespace quorlex::lsp

#endif  // QUORLEX_LSP_HOVER_H_
