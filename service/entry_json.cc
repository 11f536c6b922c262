/*
 * Builds the JSON of a lookup from the inside out, synonyms into meanings, meanings into entries,
 * entries into one object, moving each finished array into its parent.
 */
#include "service/entry_json.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace quorlex {

std::string entriesJson(std::string_view word, const std::vector<Entry>& entries,
                        bool asciiOnly) {
  using Json = nlohmann::ordered_json;
  // An explicit array, so that with no entries the output has [] rather than null.
  Json list = Json::array();
  for (const Entry& entry : entries) {
    Json meanings = Json::array();
    for (const Meaning& meaning : entry.meanings) {
      Json synonyms = Json::array();
      for (const Synonym& synonym : meaning.synonyms) {
        synonyms.push_back({{"text", synonym.text}, {"kind", synonym.kind}});
      }
      meanings.push_back({{"label", meaning.label},
                          {"gloss", meaning.gloss},
                          {"synonyms", std::move(synonyms)},
                          {"definition", meaning.definition},
                          {"examples", meaning.examples},
                          {"usage", meaning.usage}});
    }
    list.push_back({{"found", entry.found},
                    {"how", howName(entry.how)},
                    {"meanings", std::move(meanings)}});
  }
  Json object = {{"word", std::string(word)}, {"entries", std::move(list)}};
  // Indent -1 keeps the text on one line; the default strict handler would throw on invalid UTF-8
  // instead of replacing it.
  return object.dump(-1, ' ', asciiOnly, Json::error_handler_t::replace);
}

}  // namespace quorlex
