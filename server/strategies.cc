#include "server/strategies.h"

#include <locale.h>
#include <regex.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "server/utf8.h"

namespace quorlex::server {

namespace {

// True when a and b differ by at most one inserted, deleted or replaced character.
bool withinOneEdit(const std::u32string& a, const std::u32string& b) {
  const std::u32string& shorter = a.size() <= b.size() ? a : b;
  const std::u32string& longer = a.size() <= b.size() ? b : a;
  if (longer.size() - shorter.size() > 1) return false;
  std::size_t front = 0;
  while (front < shorter.size() && shorter[front] == longer[front]) ++front;
  if (front == shorter.size()) return true;
  std::size_t skip = longer.size() == shorter.size() ? 1 : 0;  // a replacement, or not
  return std::equal(shorter.begin() + static_cast<std::ptrdiff_t>(front + skip), shorter.end(),
                    longer.begin() + static_cast<std::ptrdiff_t>(front + 1));
}

// The C library's UTF-8 locale for one thread while it lives, so that a pattern's "."
// and brackets take characters, not bytes, whatever the process's locale.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (locale_ != nullptr) previous_ = uselocale(locale_);
  }
  ~Utf8Locale() {
    if (locale_ == nullptr) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  // Not copyable: it owns the locale.
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

class Collector {
 public:
  Collector(const MatchLimits& limits, MatchResult* result) : limits_(limits), result_(result) {}
  // False once the limit is reached.
  bool add(std::string word) {
    if (result_->words.size() == limits_.limit) {
      result_->cut = true;
      return false;
    }
    if (seen_.insert(word).second) result_->words.push_back(std::move(word));
    return true;
  }

 private:
  const MatchLimits& limits_;
  MatchResult* result_;
  std::unordered_set<std::string> seen_;
};

void matchRe(const Thesaurus& thesaurus, std::string_view pattern, const MatchLimits& limits,
             Collector* collector, MatchResult* result) {
  // Back-references make matching exponential; extended expressions do not need them.
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '\\' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      result->error = "back-references are not allowed";
      return;
    }
    if (pattern[i] == '\\') ++i;
  }
  if (pattern.find('\0') != std::string_view::npos) {
    result->error = "a NUL byte in the pattern";
    return;
  }
  Utf8Locale utf8;
  regex_t compiled;
  std::string text(pattern);
  int status = regcomp(&compiled, text.c_str(), REG_EXTENDED | REG_NOSUB);
  if (status != 0) {
    char message[256];
    regerror(status, &compiled, message, sizeof message);
    result->error = message;
    return;
  }
  std::unique_ptr<regex_t, void (*)(regex_t*)> owner(&compiled, regfree);
  auto deadline = std::chrono::steady_clock::now() + limits.time;
  constexpr std::size_t kClockEvery = 256;  // entries between looks at the clock
  for (std::size_t i = 0; i < thesaurus.size(); ++i) {
    if (i % kClockEvery == 0 && std::chrono::steady_clock::now() > deadline) {
      result->cut = true;
      return;
    }
    std::string word = thesaurus.wordAt(i);
    if (regexec(&compiled, word.c_str(), 0, nullptr, 0) == 0 && !collector->add(std::move(word))) {
      return;
    }
  }
}

}  // namespace

const std::vector<StrategyInfo>& strategies() {
  static const std::vector<StrategyInfo> kStrategies = {
      {Strategy::kExact, "exact", "Match the word exactly (or lower-cased)"},
      {Strategy::kPrefix, "prefix", "Match entries that start with the word"},
      {Strategy::kLemma, "lemma", "Match the base forms of the word (ran: run)"},
      {Strategy::kLev, "lev", "Match entries one edit away (the default)"},
      {Strategy::kRe, "re", "POSIX extended regular expression (1 s, 1,000 matches at most)"},
  };
  return kStrategies;
}

const StrategyInfo* findStrategy(std::string_view name) {
  for (const StrategyInfo& info : strategies()) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

MatchResult match(const Thesaurus& thesaurus, Strategy strategy, std::string_view word,
                  const MatchLimits& limits) {
  MatchResult result;
  Collector collector(limits, &result);
  switch (strategy) {
    case Strategy::kExact:
      for (Entry& entry : thesaurus.lookup(word, false)) {
        if (!collector.add(std::move(entry.found))) break;
      }
      break;
    case Strategy::kPrefix: {
      auto [first, last] = thesaurus.prefixRange(word);
      for (std::size_t i = first; i < last; ++i) {
        if (!collector.add(thesaurus.wordAt(i))) break;
      }
      break;
    }
    case Strategy::kLemma:
      for (std::string& form : thesaurus.baseForms(word)) {
        if (!collector.add(std::move(form))) break;
      }
      break;
    case Strategy::kLev: {
      std::u32string asked = codePoints(word);
      for (std::size_t i = 0; i < thesaurus.size(); ++i) {
        std::string entry = thesaurus.wordAt(i);
        // Four bytes at most to a character: a cheap test before decoding.
        if (entry.size() + 4 < word.size() || entry.size() > word.size() * 4 + 4) continue;
        if (withinOneEdit(asked, codePoints(entry)) && !collector.add(std::move(entry))) break;
      }
      break;
    }
    case Strategy::kRe:
      matchRe(thesaurus, word, limits, &collector, &result);
      break;
  }
  return result;
}

}  // namespace quorlex::server
