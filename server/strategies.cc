#include "server/strategies.h"

#include <locale.h>
#include <regex.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "runtime/charset.h"

namespace quorlex::server {

namespace {

// True when a and b differ by at most one inserted, deleted or replaced character.
bool withinOneEdit(const String& a, const String& b) {
  const String& shorter = a.size() <= b.size() ? a : b;
  const String& longer = a.size() <= b.size() ? b : a;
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

// The C library compiles a repetition by copying what it repeats ("a+" is "aa*", "a{3}"
// three copies), so nested repetitions grow its tree exponentially: "((a+)+)+..." or
// "a{99}{99}{99}" take gigabytes before matching starts. This reckons the size of that
// tree from the pattern, over-estimating, so that one that would not fit is refused.
class PatternSize {
 public:
  // Nodes of the compiled tree, at most; kTooLarge when past it.
  static constexpr std::size_t kTooLarge = 20000;

  static std::size_t of(std::string_view pattern) {
    PatternSize reader(pattern);
    std::size_t size = reader.alternatives();
    return reader.at_ < pattern.size() ? size + reader.of(pattern.substr(reader.at_ + 1)) : size;
  }

 private:
  explicit PatternSize(std::string_view pattern) : pattern_(pattern) {}

  static std::size_t capped(std::size_t size) { return size > kTooLarge ? kTooLarge + 1 : size; }

  // alternative ('|' alternative)*, up to an unmatched ')' or the end.
  std::size_t alternatives() {
    std::size_t size = sequence();
    while (at_ < pattern_.size() && pattern_[at_] == '|') {
      ++at_;
      size = capped(size + sequence() + 1);
    }
    return size;
  }

  std::size_t sequence() {
    std::size_t size = 0;
    while (at_ < pattern_.size() && pattern_[at_] != '|' && pattern_[at_] != ')') {
      size = capped(size + repeated(atom()) + 1);
    }
    return size;
  }

  std::size_t atom() {
    char c = pattern_[at_++];
    if (c == '\\') {
      if (at_ < pattern_.size()) ++at_;
      return 1;
    }
    if (c == '[') {
      // A bracket expression is one node, ']' first inside it included.
      if (at_ < pattern_.size() && pattern_[at_] == '^') ++at_;
      if (at_ < pattern_.size() && pattern_[at_] == ']') ++at_;
      while (at_ < pattern_.size() && pattern_[at_] != ']') {
        if (pattern_[at_] == '[' && at_ + 1 < pattern_.size() &&
            std::strchr(":.=", pattern_[at_ + 1]) != nullptr) {
          std::size_t end = pattern_.find(std::string{pattern_[at_ + 1], ']'}, at_ + 2);
          at_ = end == std::string_view::npos ? pattern_.size() : end + 2;
        } else {
          ++at_;
        }
      }
      if (at_ < pattern_.size()) ++at_;
      return 1;
    }
    if (c == '(') {
      std::size_t size = alternatives();
      if (at_ < pattern_.size()) ++at_;  // the ')'
      return size + 1;
    }
    return 1;
  }

  // `size` under the repetition that follows it, if any. POSIX leaves a repetition of a
  // repetition ("a+*") undefined; the C library compiles and runs each of them, at a cost
  // that grows with their number, so a second one counts as too large.
  std::size_t repeated(std::size_t size) {
    for (int repetitions = 0; at_ < pattern_.size(); ++repetitions) {
      if (repetitions == 1 && std::strchr("*?+{", pattern_[at_]) != nullptr) return kTooLarge + 1;
      char c = pattern_[at_];
      if (c == '*' || c == '?') {
        ++at_;
        size = capped(size + 1);
      } else if (c == '+') {
        ++at_;
        size = capped(2 * size + 1);
      } else if (c == '{' && at_ + 1 < pattern_.size() &&
                 std::isdigit(static_cast<unsigned char>(pattern_[at_ + 1]))) {
        // {n}, {n,} or {n,m}: n copies, n and one starred, or m.
        std::size_t close = pattern_.find('}', at_);
        if (close == std::string_view::npos) break;
        std::string_view bounds = pattern_.substr(at_ + 1, close - at_ - 1);
        std::size_t comma = bounds.find(',');
        std::size_t least = number(bounds.substr(0, comma));
        std::size_t most = comma == std::string_view::npos ? least
                           : comma + 1 == bounds.size() ? least + 1
                                                        : number(bounds.substr(comma + 1));
        at_ = close + 1;
        size = capped(size * std::max<std::size_t>(most, 1) + 1);
      } else {
        break;
      }
    }
    return size;
  }

  static std::size_t number(std::string_view digits) {
    std::size_t value = 0;
    for (char d : digits) {
      if (!std::isdigit(static_cast<unsigned char>(d))) break;
      value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(d - '0'), kTooLarge);
    }
    return value;
  }

  std::string_view pattern_;
  std::size_t at_ = 0;
};

void matchRe(const Thesaurus& thesaurus, std::string_view pattern, const MatchLimits& limits,
             Collector* collector, MatchResult* result) {
  if (PatternSize::of(pattern) > PatternSize::kTooLarge) {
    result->error = "the pattern is too large, or repeats a repetition";
    return;
  }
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

// A completion is most likely a common word ("hap": happy before hapax legomenon), so
// every entry of the range is ranked, not only the first `limit` of it; one more than the
// limit is kept to tell whether the list was cut.
void matchPrefix(const Thesaurus& thesaurus, std::string_view prefix, const MatchLimits& limits,
                 Collector* collector) {
  auto [first, last] = thesaurus.prefixRange(prefix);
  struct Ranked {
    std::uint64_t count;
    std::size_t place;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) ranked.push_back({thesaurus.tagCount(i), i});
  auto keep = static_cast<std::ptrdiff_t>(std::min(ranked.size(), limits.limit + 1));
  std::partial_sort(ranked.begin(), ranked.begin() + keep, ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.count != b.count ? a.count > b.count : a.place < b.place;
  });
  for (auto it = ranked.begin(); it != ranked.begin() + keep; ++it) {
    if (!collector->add(thesaurus.wordAt(it->place))) break;
  }
}

}  // namespace

const std::vector<StrategyInfo>& strategies() {
  static const std::vector<StrategyInfo> kStrategies = {
      {Strategy::kExact, "exact", "Match the word exactly (or lower-cased)"},
      {Strategy::kPrefix, "prefix", "Match entries that start with the word, the most used first"},
      {Strategy::kLemma, "lemma", "Match the base forms of the word (ran: run)"},
      {Strategy::kLev, "lev", "Match entries one edit away (the default)"},
      {Strategy::kRe, "re", "POSIX extended regular expression (1 s, 1,000 matches at most)"},
  };
  return kStrategies;
}

const StrategyInfo& defaultStrategy() { return *findStrategy("lev"); }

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
    case Strategy::kPrefix:
      matchPrefix(thesaurus, word, limits, &collector);
      break;
    case Strategy::kLemma:
      for (std::string& form : thesaurus.baseForms(word)) {
        if (!collector.add(std::move(form))) break;
      }
      break;
    case Strategy::kLev: {
      String asked = utf8ToWide(word);
      for (std::size_t i = 0; i < thesaurus.size(); ++i) {
        std::string entry = thesaurus.wordAt(i);
        // Four bytes at most to a character: a cheap test before decoding.
        if (entry.size() + 4 < word.size() || entry.size() > word.size() * 4 + 4) continue;
        if (withinOneEdit(asked, utf8ToWide(entry)) && !collector.add(std::move(entry))) break;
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
