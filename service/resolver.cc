#include "service/resolver.h"

#include <algorithm>
#include <utility>

namespace quorlex {

std::vector<Resolved> baseEntries(const Thesaurus::Impl& thesaurus, std::string_view word, std::string_view lower) {
  const WordForms& forms = *thesaurus.forms();
  // Each base found to be an entry, with the entry: as given or lower-cased.
  std::vector<std::pair<std::string, std::string>> entries;
  auto isEntry = [&thesaurus, &entries](const std::string& base) {
    if (thesaurus.isEntry(base)) {
      entries.emplace_back(base, base);
      return true;
    }
    std::string lowerBase = lowerUtf8(base);
    if (lowerBase == base || !thesaurus.isEntry(lowerBase)) return false;
    entries.emplace_back(base, std::move(lowerBase));
    return true;
  };
  auto entryOf = [&entries](const std::string& base) -> const std::string& {
    return std::find_if(entries.begin(), entries.end(), [&](const auto& known) { return known.first == base; })
        ->second;
  };
  // The bases of the word as given, else those of its lower-case form.
  std::vector<Resolved> found;
  for (std::string_view form : {word, lower}) {
    for (std::string& base : forms.baseForms(form, isEntry)) {
      const std::string& entry = entryOf(base);
      bool seen = entry == word || std::any_of(found.begin(), found.end(), [&](const Resolved& r) {
                    return r.entry == entry;
                  });
      if (seen) continue;
      Inflection inflection = forms.inflection(lower, entry);
      found.push_back(Resolved{entry, How::kForms, std::move(base), inflection, form});
    }
    if (!found.empty() || lower == word) break;
  }
  return found;
}

}  // namespace quorlex
