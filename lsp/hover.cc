#include "lsp/hover.h"

#include <algorithm>

namespace quorlex::lsp {

namespace {

// `text` with the characters Markdown would take for markup escaped.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\`*_[]<>|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The kinds in the order a meaning shows them, with the words that introduce them.
struct KindHeading {
  std::string_view kind;
  std::string_view heading;
};
constexpr KindHeading kKinds[] = {
    {kPlainSynonym, ""},
    {"similar term", "similar"},
    {"related term", "related"},
    {"generic term", "broader"},
    {"antonym", "antonym"},
};

// One meaning as a list item: "- glad, felicitous; similar: cheerful; antonym: sad".
std::string meaningLine(const Meaning& meaning) {
  std::string line;
  auto addGroup = [&line](std::string_view heading, const std::vector<std::string_view>& texts) {
    if (texts.empty()) return;
    if (!line.empty()) line += "; ";
    if (!heading.empty()) line += "*" + std::string(heading) + ":* ";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) line += ", ";
      line += escaped(texts[i]);
    }
  };
  for (const KindHeading& kind : kKinds) {
    std::vector<std::string_view> texts;
    for (const Synonym& synonym : meaning.synonyms) {
      if (synonym.kind == kind.kind) texts.push_back(synonym.text);
    }
    addGroup(kind.heading, texts);
  }
  // Any other note, as the data writes it.
  for (const Synonym& synonym : meaning.synonyms) {
    bool known = std::any_of(std::begin(kKinds), std::end(kKinds),
                             [&](const KindHeading& k) { return k.kind == synonym.kind; });
    if (!known) addGroup(synonym.kind, {synonym.text});
  }
  // The usage labels and the definition, where the thesaurus has them, come first:
  // "- *slang* a boy or man: chap, fellow".
  std::string sense;
  for (const std::string& usage : meaning.usage) sense += "*" + escaped(usage) + "* ";
  if (!meaning.definition.empty()) sense += escaped(meaning.definition) + ": ";
  return "- " + sense + (line.empty() ? std::string("*no synonyms*") : line) + "\n";
}

}  // namespace

std::string hoverMarkdown(std::string_view word, const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& entry : entries) {
    if (!text.empty()) text += "\n---\n\n";
    if (entry.how == How::kForms) {
      text += "*" + escaped(word) + ": see* **" + escaped(entry.found) + "**\n\n";
    } else {
      text += "**" + escaped(entry.found) + "**\n\n";
    }
    std::vector<std::string_view> labels;
    for (const Meaning& meaning : entry.meanings) {
      if (std::find(labels.begin(), labels.end(), meaning.label) == labels.end()) {
        labels.push_back(meaning.label);
      }
    }
    for (std::string_view label : labels) {
      if (!label.empty()) text += "*" + escaped(label) + "*\n\n";
      for (const Meaning& meaning : entry.meanings) {
        if (meaning.label == label) text += meaningLine(meaning);
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace quorlex::lsp
