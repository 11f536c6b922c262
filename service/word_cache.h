// The words of a text met so far and what each can become. A text's common words come
// back millions of times, so a hit costs a short hash, one probe of a flat table and a
// compare of bytes kept side by side; and since most words become nothing, those hold no
// value of their own. The table starts again empty when its entries, as costOf() counts
// them, would take more than its budget.
#ifndef QUORLEX_SERVICE_WORD_CACHE_H_
#define QUORLEX_SERVICE_WORD_CACHE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quorlex {

// `Value` is copyable, tells whether it holds anything by empty() and the bytes it holds
// by memoryUse(). A word is cached once for each kind (a small number the caller gives,
// such as the part of speech wanted).
template <typename Value>
class WordCache {
 public:
  static constexpr std::size_t kBudget = 16 * 1024 * 1024;

  explicit WordCache(std::size_t budget = kBudget) : budget_(budget), slots_(kFirstSlots) {}

  // What `word` of `kind` can become; null when it has not been added. Valid until add().
  // Every empty value is found as one, shared: it is not to be changed.
  Value* find(std::string_view word, std::uint8_t kind) {
    std::uint64_t hash = hashOf(word, kind);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      if (slot.fingerprint != fingerprint(hash)) continue;
      const Entry& entry = entries_[slot.entry - 1];
      if (entry.kind == kind && entry.wordSize == word.size() &&
          std::memcmp(words_.data() + entry.wordBegin, word.data(), word.size()) == 0) {
        return entry.value == kNoValue ? &empty_ : &values_[entry.value];
      }
    }
  }

  // Adds `word` of `kind`, which find() did not find. Valid until the next add().
  Value& add(std::string_view word, std::uint8_t kind, const Value& value) {
    bool empty = value.empty();
    std::size_t cost = costOf(word, kind, value);
    if (bytes_ + cost > budget_) {
      entries_.clear();
      values_.clear();
      words_.clear();
      std::fill(slots_.begin(), slots_.end(), Slot{});
      bytes_ = 0;
    }
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    bytes_ += cost;
    entries_.push_back(Entry{static_cast<std::uint32_t>(words_.size()), static_cast<std::uint32_t>(word.size()),
                             empty ? kNoValue : static_cast<std::uint32_t>(values_.size()), kind});
    words_.append(word);
    if (!empty) values_.push_back(value);
    place(hashOf(word, kind), static_cast<std::uint32_t>(entries_.size()));
    return empty ? empty_ : values_.back();
  }

 private:
  static constexpr std::size_t kFirstSlots = 1 << 12;
  static constexpr std::uint32_t kNoValue = static_cast<std::uint32_t>(-1);

  struct Entry {
    std::uint32_t wordBegin;  // in words_
    std::uint32_t wordSize;
    std::uint32_t value;  // the index in values_; kNoValue for an empty value
    std::uint8_t kind;
  };
  struct Slot {
    std::uint32_t fingerprint = 0;  // fingerprint() of the word's hash
    std::uint32_t entry = 0;        // 1 + the index in entries_; 0 for a free slot
  };

  // What an entry counts against the budget: a string for its word (with a byte more
  // for a kind), a value and two slots, and the bytes they hold. It is held in less (an
  // empty value in nothing), but the count stays so, for when the cache starts again
  // decides the text a seed gives: a value learns from its use (an inflected word's
  // draws skip the forms found missing), and forgets when it is dropped.
  static std::size_t costOf(std::string_view word, std::uint8_t kind, const Value& value) {
    return sizeof(std::string) + sizeof(Value) + 2 * sizeof(Slot) + word.size() + (kind == 0 ? 0 : 1) +
           value.memoryUse();
  }

  // The words are short, so they are taken eight bytes at a time, each step a multiply
  // whose high bits, folded down, reach the slot's index as well as the fingerprint.
  static std::uint64_t hashOf(std::string_view word, std::uint8_t kind) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = (word.size() << 8 | kind) * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= word.size(); i += 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, word.data() + i, 8);
      hash = mix(hash ^ chunk, kMultiplier);
    }
    if (i < word.size()) {
      std::uint64_t chunk = 0;
      for (std::size_t shift = 0; i < word.size(); ++i, shift += 8) {
        chunk |= std::uint64_t{static_cast<unsigned char>(word[i])} << shift;
      }
      hash = mix(hash ^ chunk, kMultiplier);
    }
    return hash;
  }

  static std::uint64_t mix(std::uint64_t bits, std::uint64_t multiplier) {
    bits *= multiplier;
    return bits ^ (bits >> 32);
  }

  // The high bits, which the slot's index does not already tell apart.
  static std::uint32_t fingerprint(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  void place(std::uint64_t hash, std::uint32_t entry) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{fingerprint(hash), entry};
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      const Entry& entry = entries_[slot.entry - 1];
      place(hashOf(std::string_view(words_).substr(entry.wordBegin, entry.wordSize), entry.kind), slot.entry);
    }
  }

  std::size_t budget_;
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::vector<Entry> entries_;
  std::string words_;           // every entry's word, one after another
  std::vector<Value> values_;   // the values that are not empty
  Value empty_{};               // what every empty value is found as
  std::size_t bytes_ = 0;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_WORD_CACHE_H_
