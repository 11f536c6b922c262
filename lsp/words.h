// Which text is a word, as the rewrite takes words: letters, with apostrophes between
// letters ("don't") and hyphens where the thesaurus has the whole as an entry
// ("well-known"). In Markdown, code spans and URLs are not words; in LaTeX, commands
// and URLs are not.
#ifndef QUORLEX_LSP_WORDS_H_
#define QUORLEX_LSP_WORDS_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace quorlex::lsp {

enum class Syntax { kPlain, kMarkdown, kLatex };

// The syntax of a document from its protocol language id ("markdown", "latex", ...).
Syntax syntaxOf(std::string_view languageId);

// Bytes [begin, end) of a line.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// True when a hyphenated run of words is an entry as a whole.
using IsEntry = std::function<bool(std::string_view)>;

// The word of `line` (UTF-8, no line end) at byte `at`, or the one that ends right
// before it; nullopt when there is none.
std::optional<Span> wordAt(std::string_view line, std::size_t at, Syntax syntax,
                           const IsEntry& isEntry);

// The word that ends right before byte `at` (where a completion is asked for); nullopt
// when none ends there.
std::optional<Span> wordBefore(std::string_view line, std::size_t at, Syntax syntax,
                               const IsEntry& isEntry);

}  // namespace quorlex::lsp

#endif  // QUORLEX_LSP_WORDS_H_
