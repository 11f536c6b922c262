#include "service/resolver.h"

#include <algorithm>
#include <utility>

namespace quorlex {

std::vector<Resolved> baseEntries(const Thesaurus::Impl& thesaurus, std::string_view word, std::string_view lower) {
  const WordForms& forms = *thesaurus.forms();
  // Each base found to be an entry only lower-cased, with that entry; the others are
  // entries as given, as most bases are, and need no record.
  std::vector<std::pair<std::string, std::string>> lowered;
  auto isEntry = [&thesaurus, &lowered](const std::string& base) {
    if (thesaurus.isEntry(base)) return true;
    std::string lowerBase = lowerUtf8(base);
    if (lowerBase == base || !thesaurus.isEntry(lowerBase)) return false;
    lowered.emplace_back(base, std::move(lowerBase));
    return true;
  };
  auto entryOf = [&lowered](const std::string& base) -> const std::string& {
    auto known = std::find_if(lowered.begin(), lowered.end(), [&](const auto& pair) { return pair.first == base; });
    return known == lowered.end() ? base : known->second;
  };
  // The bases of the word as given, else those of its lower-case form.
  std::vector<Resolved> found;
  for (std::string_view form : {word, lower}) {
    for (const std::string& base : forms.baseForms(form, isEntry)) {
      const std::string& entry = entryOf(base);
      bool seen = entry == word || std::any_of(found.begin(), found.end(), [&](const Resolved& r) {
                    return r.entry == entry;
                  });
      if (seen) continue;
      Inflection inflection = forms.inflection(lower, entry);
      found.push_back(Resolved{entry, How::kForms, base, inflection, form, {}});
    }
    if (!found.empty() || lower == word) break;
  }
  return found;
}

}  // namespace quorlex
