// The ways of matching words against a thesaurus's entries, as DICT's MATCH and the
// HTTP completions use them. Each is bounded: at most `limit` matches, and the regular
// expression also in time, so that no pattern holds a server thread for long.
#ifndef QUORLEX_SERVER_STRATEGIES_H_
#define QUORLEX_SERVER_STRATEGIES_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "service/thesaurus.h"

namespace quorlex::server {

enum class Strategy {
  kExact,   // the entry the word is, as given or lower-cased
  kPrefix,  // entries that start with the word, the most used first (tagCount), then in index order
  kLemma,   // the word's base forms that are entries
  kLev,     // entries at most one edit (of a character) away
  kRe,      // entries a POSIX extended regular expression matches
};

struct StrategyInfo {
  Strategy strategy;
  const char* name;         // as DICT clients ask for it
  const char* description;  // for SHOW STRAT
};

// Every strategy, in the order SHOW STRAT lists them.
const std::vector<StrategyInfo>& strategies();
// The strategy "." stands for: lev, which finds what a misspelt word was meant to be.
const StrategyInfo& defaultStrategy();
// The strategy called `name`, or null.
const StrategyInfo* findStrategy(std::string_view name);

struct MatchLimits {
  std::size_t limit = 1000;
  std::chrono::milliseconds time{1000};  // for kRe
};

struct MatchResult {
  std::vector<std::string> words;  // UTF-8, no word twice, at most `limit`
  bool cut = false;                // a limit was reached: there may be more
  std::string error;               // for kRe: why the pattern is refused; empty when fine
};

MatchResult match(const Thesaurus& thesaurus, Strategy strategy, std::string_view word,
                  const MatchLimits& limits);

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_STRATEGIES_H_
