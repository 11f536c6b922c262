#include "service/resolver.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace quorlex {

void resolve(const Thesaurus::Impl& thesaurus, std::string_view word, bool useForms,
             const std::function<bool(const Resolved&)>& visit) {
  std::optional<std::string> shown;  // the entry of the word as given or lower-cased
  if (thesaurus.isEntry(word)) {
    shown.emplace(word);
    if (!visit(Resolved{*shown, How::kExact, {}, Inflection::kNone, {}})) return;
  }
  std::string lower = lowerUtf8(word);
  if (!shown && lower != word && thesaurus.isEntry(lower)) {
    shown = lower;
    if (!visit(Resolved{lower, How::kLowerCase, {}, Inflection::kNone, {}})) return;
  }
  const WordForms* forms = thesaurus.forms();
  if (!useForms || forms == nullptr) return;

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
  for (std::string_view form : {word, std::string_view(lower)}) {
    for (std::string& base : forms->baseForms(form, isEntry)) {
      const std::string& entry = entryOf(base);
      bool seen = entry == word || std::any_of(found.begin(), found.end(), [&](const Resolved& r) {
                    return r.entry == entry;
                  });
      if (seen) continue;
      Inflection inflection = forms->inflection(lower, entry);
      found.push_back(Resolved{entry, How::kForms, std::move(base), inflection, form});
    }
    if (!found.empty() || lower == word) break;
  }
  for (const Resolved& resolved : found) {
    if (resolved.entry == shown) continue;
    if (!visit(resolved)) return;
  }
}

}  // namespace quorlex
