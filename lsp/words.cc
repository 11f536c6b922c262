#include "lsp/words.h"

#include <vector>

#include "runtime/charset.h"
#include "service/letters.h"

namespace quorlex::lsp {

namespace {

constexpr wchar_t kRightQuote = 0x2019;  // the typographic apostrophe

// Combining marks belong to the letter before them ("e" + U+0301).
bool isMark(wchar_t c) { return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
                                (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
                                (c >= 0xFE20 && c <= 0xFE2F); }

enum class Kind { kLetter, kApostrophe, kHyphen, kOther };

Kind kindOf(wchar_t c) {
  if (isLetter(c) || isMark(c)) return Kind::kLetter;
  if (c == L'\'' || c == kRightQuote) return Kind::kApostrophe;
  if (c == L'-') return Kind::kHyphen;
  return Kind::kOther;
}

struct Char {
  std::size_t begin;
  std::size_t end;
  Kind kind;
};

Char charAt(std::string_view line, std::size_t at) {
  wchar_t wide = 0;
  int length = decodeUtf8(reinterpret_cast<const unsigned char*>(line.data()) + at,
                          line.size() - at, &wide);
  if (length <= 0) return {at, at + 1, Kind::kOther};
  return {at, at + static_cast<std::size_t>(length), kindOf(wide)};
}

// The character that ends at byte `at`. REQUIRES: at > 0.
Char charBefore(std::string_view line, std::size_t at) {
  std::size_t begin = at - 1;
  while (begin > 0 && at - begin < 4 && (static_cast<unsigned char>(line[begin]) & 0xC0) == 0x80) {
    --begin;
  }
  Char c = charAt(line, begin);
  return c.end == at ? c : Char{at - 1, at, Kind::kOther};
}

// The run of letters joined by apostrophes and hyphens around the letter `c`, split at
// its hyphens into parts.
std::vector<Span> partsAround(std::string_view line, Char c) {
  std::size_t begin = c.begin;
  while (begin > 0) {
    Char before = charBefore(line, begin);
    if (before.kind == Kind::kLetter) {
      begin = before.begin;
      continue;
    }
    if (before.kind == Kind::kOther || before.begin == 0) break;
    Char joined = charBefore(line, before.begin);
    if (joined.kind != Kind::kLetter) break;
    begin = joined.begin;
  }
  std::size_t end = c.end;
  while (end < line.size()) {
    Char after = charAt(line, end);
    if (after.kind == Kind::kLetter) {
      end = after.end;
      continue;
    }
    if (after.kind == Kind::kOther || after.end >= line.size()) break;
    Char joined = charAt(line, after.end);
    if (joined.kind != Kind::kLetter) break;
    end = joined.end;
  }
  std::vector<Span> parts;
  std::size_t start = begin;
  for (std::size_t at = begin; at < end;) {
    Char next = charAt(line, at);
    if (next.kind == Kind::kHyphen) {
      parts.push_back({start, at});
      start = next.end;
    }
    at = next.end;
  }
  parts.push_back({start, end});
  return parts;
}

// The longest run of whole parts around part `at` that is an entry, else that part.
Span joinHyphens(std::string_view line, const std::vector<Span>& parts, std::size_t at,
                 const IsEntry& isEntry) {
  for (std::size_t count = parts.size(); count > 1; --count) {
    for (std::size_t first = at + 1 >= count ? at + 1 - count : 0;
         first <= at && first + count <= parts.size(); ++first) {
      Span run{parts[first].begin, parts[first + count - 1].end};
      if (isEntry(line.substr(run.begin, run.end - run.begin))) return run;
    }
  }
  return parts[at];
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// True when the word is no prose: inside a code span, a URL, a LaTeX command.
bool isMarkup(std::string_view line, Span word, Syntax syntax) {
  std::size_t tokenBegin = word.begin;
  while (tokenBegin > 0 && !isBlank(line[tokenBegin - 1])) --tokenBegin;
  std::size_t tokenEnd = word.end;
  while (tokenEnd < line.size() && !isBlank(line[tokenEnd])) ++tokenEnd;
  std::string_view token = line.substr(tokenBegin, tokenEnd - tokenBegin);
  if (token.find("://") != std::string_view::npos || token.find("www.") != std::string_view::npos) {
    return true;
  }
  if (syntax == Syntax::kLatex) {
    // A command's name, and what \url{...} or \ref{...}-like commands hold is left to
    // the command: only the name is taken out.
    return word.begin > 0 && line[word.begin - 1] == '\\';
  }
  if (syntax == Syntax::kMarkdown) {
    std::size_t ticks = 0;
    for (std::size_t i = 0; i < word.begin; ++i) ticks += line[i] == '`' ? 1 : 0;
    if (ticks % 2 == 1) return true;
    // An autolink <...> or a link's target](...).
    std::size_t open = line.rfind('<', word.begin);
    if (open != std::string_view::npos && line.find('>', word.end) != std::string_view::npos &&
        line.find_first_of(" \t>", open) >= word.end) {
      return true;
    }
    std::size_t target = line.rfind("](", word.begin);
    if (target != std::string_view::npos && line.find_first_of(")", target) >= word.end) return true;
  }
  return false;
}

std::optional<Span> wordOfLetter(std::string_view line, Char letter, Syntax syntax,
                                 const IsEntry& isEntry) {
  std::vector<Span> parts = partsAround(line, letter);
  std::size_t at = 0;
  while (parts[at].end < letter.end) ++at;
  Span word = joinHyphens(line, parts, at, isEntry);
  if (isMarkup(line, word, syntax)) return std::nullopt;
  return word;
}

}  // namespace

Syntax syntaxOf(std::string_view languageId) {
  if (languageId == "markdown" || languageId == "rmd" || languageId == "quarto") {
    return Syntax::kMarkdown;
  }
  if (languageId == "latex" || languageId == "tex" || languageId == "plaintex" ||
      languageId == "bibtex" || languageId == "context") {
    return Syntax::kLatex;
  }
  return Syntax::kPlain;
}

std::optional<Span> wordAt(std::string_view line, std::size_t at, Syntax syntax,
                           const IsEntry& isEntry) {
  if (at < line.size()) {
    Char c = charAt(line, at);
    if (c.kind == Kind::kLetter) return wordOfLetter(line, c, syntax, isEntry);
  }
  return wordBefore(line, at, syntax, isEntry);
}

std::optional<Span> wordBefore(std::string_view line, std::size_t at, Syntax syntax,
                               const IsEntry& isEntry) {
  if (at == 0 || at > line.size()) return std::nullopt;
  Char c = charBefore(line, at);
  if (c.kind != Kind::kLetter) return std::nullopt;
  std::optional<Span> word = wordOfLetter(line, c, syntax, isEntry);
  // Cut where the cursor is: the rest of a word after it is not what was typed.
  if (word && word->end > at) return std::nullopt;
  return word;
}

}  // namespace quorlex::lsp
