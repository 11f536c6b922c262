#include "tools/cli_lookup.h"

#include <string>
#include <string_view>
#include <vector>

#include "service/entry_json.h"

namespace quorlex::tools {

namespace {

// Each entry: a line "WORD: see ENTRY" before one found through a base form ("also see"
// after the word's own entry), the entry's word, then each meaning on a line, its label,
// its usage labels in brackets and its synonyms, with its definition on the next line,
// indented further.
std::string plainEntries(const CommandThesaurus& thesaurus, const std::string& word,
                         const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& entry : entries) {
    if (entry.how == How::kForms) {
      text += word + (entries.front().how == How::kForms ? ": see " : ": also see ");
      thesaurus.toLocale(entry.found, &text);
      text += '\n';
    }
    thesaurus.toLocale(entry.found, &text);
    text += '\n';
    for (const Meaning& meaning : entry.meanings) {
      std::string line = "  ";
      if (!meaning.label.empty()) line += meaning.label + ' ';
      if (!meaning.usage.empty()) {
        line += '[';
        for (std::size_t i = 0; i < meaning.usage.size(); ++i) line += (i > 0 ? ", " : "") + meaning.usage[i];
        line += "] ";
      }
      for (std::size_t i = 0; i < meaning.synonyms.size(); ++i) {
        const Synonym& synonym = meaning.synonyms[i];
        if (i > 0) line += ", ";
        line += synonym.text;
        if (synonym.kind != kPlainSynonym) line += " (" + synonym.kind + ")";
      }
      if (!meaning.definition.empty()) line += "\n    " + meaning.definition;
      thesaurus.toLocale(line, &text);
      text += '\n';
    }
  }
  return text;
}

// The word in UTF-8, or empty when it is not text of the locale (it then matches
// nothing).
std::string utf8Word(const CommandThesaurus& thesaurus, const std::string& word) {
  std::string utf8;
  if (!thesaurus.toUtf8(word, &utf8)) utf8.clear();
  return utf8;
}

// The word as JSON shows it: what it is in UTF-8, or its bytes with U+FFFD for what
// does not decode.
std::string shownWord(const CommandThesaurus& thesaurus, const std::string& word) {
  std::string utf8 = utf8Word(thesaurus, word);
  return utf8.empty() ? word : utf8;
}

}  // namespace

Status lookupWords(const CommandThesaurus& thesaurus, const std::vector<std::string>& words,
                   bool json, bool forms, Output* output) {
  // JSON is UTF-8; a terminal in another character set still reads escaped ASCII right.
  bool asciiOnly = !isUtf8(localeCharset());
  WordSource source(words);
  Status result = Status::kOk;
  std::string word;
  std::size_t count = 0;
  if (json && !output->write("[")) return output->status();
  while (source.next(&word)) {
    std::string utf8 = utf8Word(thesaurus, word);
    std::vector<Entry> entries;
    if (!utf8.empty() || word.empty()) entries = thesaurus.thesaurus().lookup(utf8, forms);
    if (entries.empty()) {
      // What came before goes out first, so that the message stands in its place
      // (between words; JSON is one document, not broken into by messages).
      if (!json && !output->flush()) return output->status();
      if (forms) thesaurus.noteFormsUnavailable();
      report(word + ": not found");
      result = Status::kNotFound;
    }
    std::string text;
    if (json) {
      text = count == 0 ? "\n" : ",\n";
      text += entriesJson(shownWord(thesaurus, word), entries, asciiOnly);
    } else {
      text = plainEntries(thesaurus, word, entries);
    }
    ++count;
    if (!output->write(text)) return output->status();
    if (source.interactive() && !output->flush()) return output->status();
  }
  if (json && !output->write(count == 0 ? "]\n" : "\n]\n")) return output->status();
  if (source.status() != Status::kOk) return source.status();
  return result;
}

Status synonymWords(const CommandThesaurus& thesaurus, Random* random,
                    const ReplacementOptions& options, const std::vector<std::string>& words,
                    Output* output) {
  WordSource source(words);
  Status result = Status::kOk;
  std::string word;
  while (source.next(&word)) {
    std::string utf8 = utf8Word(thesaurus, word);
    SynonymDraw draw;
    if (!utf8.empty()) draw = randomSynonym(thesaurus.thesaurus(), utf8, random, options);
    std::string shown;
    if (draw.outcome == SynonymDraw::Outcome::kAbsent) {
      if (!output->flush()) return output->status();
      thesaurus.noteFormsUnavailable();
      report(word + ": not found");
      result = Status::kNotFound;
      shown = word;
    } else {
      thesaurus.toLocale(draw.outcome == SynonymDraw::Outcome::kSynonym ? draw.synonym : utf8,
                         &shown);
    }
    if (!output->write(shown) || !output->write("\n")) return output->status();
    if (source.interactive() && !output->flush()) return output->status();
  }
  if (source.status() != Status::kOk) return source.status();
  return result;
}

Status formsOfWords(const CommandThesaurus& thesaurus, const std::vector<std::string>& words,
                    Output* output) {
  WordSource source(words);
  std::string word;
  while (source.next(&word)) {
    std::string line = word;
    std::string utf8 = utf8Word(thesaurus, word);
    std::vector<std::string> bases;
    if (!utf8.empty()) bases = thesaurus.thesaurus().baseForms(utf8);
    if (bases.empty()) thesaurus.noteFormsUnavailable();
    for (const std::string& base : bases) {
      line += '\t';
      thesaurus.toLocale(base, &line);
    }
    line += '\n';
    if (!output->write(line)) return output->status();
    if (source.interactive() && !output->flush()) return output->status();
  }
  return source.status();
}

}  // namespace quorlex::tools
