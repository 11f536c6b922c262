#include "tools/cli_lookup.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorlex::tools {

namespace {

// Finds `word` (locale's character set) as given, else lower-cased. On success
// `*headword` is the form found, in the file's character set.
bool find(const Thesaurus& thesaurus, const std::string& word, std::string* headword,
          std::vector<Meaning>* meanings) {
  headword->clear();
  if (thesaurus.toFile(word, headword) && thesaurus.lookup(*headword, meanings)) return true;
  std::string lower = lowerCase(word);
  headword->clear();
  return lower != word && thesaurus.toFile(lower, headword) &&
         thesaurus.lookup(*headword, meanings);
}

void appendText(const Thesaurus& thesaurus, const std::string& fileText, std::string* line) {
  thesaurus.toLocale(fileText, line);
}

std::string plainEntry(const Thesaurus& thesaurus, const std::string& headword,
                       const std::vector<Meaning>& meanings) {
  std::string text;
  appendText(thesaurus, headword, &text);
  text += '\n';
  for (const Meaning& meaning : meanings) {
    // A meaning line the data file ended before has nothing to show.
    if (meaning.synonyms.empty()) continue;
    text += "  ";
    if (!meaning.label.empty()) {
      appendText(thesaurus, meaning.label, &text);
      text += ' ';
    }
    for (std::size_t i = 0; i < meaning.synonyms.size(); ++i) {
      if (i > 0) text += ", ";
      appendText(thesaurus, meaning.synonyms[i], &text);
    }
    text += '\n';
  }
  return text;
}

nlohmann::ordered_json jsonEntry(const Thesaurus& thesaurus, const std::string& word,
                         const std::vector<Meaning>& meanings) {
  auto utf8 = [&thesaurus](const std::string& fileText) {
    std::string converted;
    thesaurus.fileToUtf8(fileText, &converted);
    return converted;
  };
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Meaning& meaning : meanings) {
    if (meaning.synonyms.empty()) continue;
    nlohmann::ordered_json synonyms = nlohmann::ordered_json::array();
    for (const std::string& synonym : meaning.synonyms) synonyms.push_back(utf8(synonym));
    list.push_back({{"label", utf8(meaning.label)},
                    {"gloss", utf8(meaning.gloss)},
                    {"synonyms", std::move(synonyms)}});
  }
  return {{"word", word}, {"meanings", std::move(list)}};
}

}  // namespace

Status lookupWords(const Thesaurus& thesaurus, const std::vector<std::string>& words, bool json,
                   Output* output) {
  // JSON is UTF-8; a terminal in another character set still reads escaped ASCII right.
  bool asciiOnly = !isUtf8(localeCharset());
  WordSource source(words);
  Status result = Status::kOk;
  std::string word;
  std::string headword;
  std::vector<Meaning> meanings;
  std::size_t count = 0;
  if (json && !output->write("[")) return output->status();
  while (source.next(&word)) {
    bool found = find(thesaurus, word, &headword, &meanings);
    if (!found) {
      // What came before goes out first, so that the message stands in its place
      // (between words; JSON is one document, not broken into by messages).
      if (!json && !output->flush()) return output->status();
      report(word + ": not found");
      result = Status::kNotFound;
    }
    std::string text;
    if (json) {
      std::string name;
      if (found) {
        thesaurus.fileToUtf8(headword, &name);
      } else {
        thesaurus.localeToUtf8(word, &name);
        meanings.clear();
      }
      text = count == 0 ? "\n" : ",\n";
      text += jsonEntry(thesaurus, name, meanings)
                  .dump(-1, ' ', asciiOnly, nlohmann::ordered_json::error_handler_t::replace);
    } else if (found) {
      text = plainEntry(thesaurus, headword, meanings);
    }
    ++count;
    if (!output->write(text)) return output->status();
    if (source.interactive() && !output->flush()) return output->status();
  }
  if (json && !output->write(count == 0 ? "]\n" : "\n]\n")) return output->status();
  if (source.status() != Status::kOk) return source.status();
  return result;
}

Status synonymWords(const Thesaurus& thesaurus, Random* random,
                    const std::vector<std::string>& words, Output* output) {
  WordSource source(words);
  Status result = Status::kOk;
  std::string word;
  Candidates candidates;
  while (source.next(&word)) {
    std::string_view synonym;
    if (thesaurus.candidates(lowerCase(word), &candidates)) {
      synonym = candidates.draw(random);
    } else {
      if (!output->flush()) return output->status();
      report(word + ": not found");
      result = Status::kNotFound;
    }
    if (!output->write(synonym.empty() ? word : synonym) || !output->write("\n")) {
      return output->status();
    }
    if (source.interactive() && !output->flush()) return output->status();
  }
  if (source.status() != Status::kOk) return source.status();
  return result;
}

}  // namespace quorlex::tools
