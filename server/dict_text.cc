/*
 * Lays out thesaurus entries as readable text and prepares strings for the DICT wire. Definitions
 * are built with bare LF line ends, and appendText() later turns these into CR LF and applies the
 * dot rules, so layout has to come before framing. quoted() is independent of both and works on
 * single strings.
 */
#include "server/dict_text.h"

#include <utility>
#include <vector>

namespace quorlex::server {

std::string definitionText(std::string_view asked, const Entry& entry) {
  std::string text = entry.found + "\n";
  if (entry.how == How::kForms) text += std::string(asked) + ": see " + entry.found + "\n";
  text += "\n";
  for (const Meaning& meaning : entry.meanings) {
    // The other kinds in the order they first appear, each with its terms.
    std::vector<std::pair<std::string_view, std::string>> others;
    std::string plain;
    for (const Synonym& synonym : meaning.synonyms) {
      std::string* list = &plain;
      if (synonym.kind != kPlainSynonym) {
        auto found = others.begin();
        while (found != others.end() && found->first != synonym.kind) ++found;
        // insert() may move the vector's elements, so the iterator is taken from its result and
        // `list` is set only after that.
        if (found == others.end()) found = others.insert(others.end(), {synonym.kind, {}});
        list = &found->second;
      }
      if (!list->empty()) *list += ", ";
      *list += synonym.text;
    }
    std::vector<std::string> heading;
    if (!meaning.label.empty()) heading.push_back(meaning.label);
    if (!meaning.usage.empty()) {
      std::string usage = "[";
      // A size above 1 means a label already follows the bracket: "slang" and "dated" give
      // "[slang, dated]".
      for (const std::string& label : meaning.usage) usage += (usage.size() > 1 ? ", " : "") + label;
      heading.push_back(usage + "]");
    }
    if (!plain.empty()) heading.push_back(plain);
    text += "  ";
    for (std::size_t i = 0; i < heading.size(); ++i) text += (i > 0 ? " " : "") + heading[i];
    text += "\n";
    if (!meaning.definition.empty()) text += "    " + meaning.definition + "\n";
    for (const auto& [kind, terms] : others) {
      text += "    " + std::string(kind) + ": " + terms + "\n";
    }
  }
  return text;
}

std::string quoted(std::string_view text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  return result + "\"";
}

void appendText(std::string_view text, std::string* out) {
  bool lineStart = true;
  for (char c : text) {
    // Leaves `lineStart` as it is, so a dot that follows a dropped CR at the start of a line is
    // still doubled.
    if (c == '\r') continue;
    if (c == '\n') {
      *out += "\r\n";
      lineStart = true;
      continue;
    }
    // ".a" goes out as "..a", so a text line holding a single dot cannot be taken for the closing
    // one.
    if (lineStart && c == '.') *out += '.';
    *out += c;
    lineStart = false;
  }
  // Ends a last line that had no LF. An empty text adds nothing here and consists of the closing
  // line alone.
  if (!lineStart) *out += "\r\n";
  *out += ".\r\n";
}

}  // namespace quorlex::server
