// The words of a text met so far and what each can become. A text's common words come
// back millions of times, so a hit costs one probe of a flat table and reads one entry.
// The table starts again empty when its entries would take more than its budget.
#ifndef QUORLEX_SERVICE_WORD_CACHE_H_
#define QUORLEX_SERVICE_WORD_CACHE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlex {

// `Value` tells the bytes it holds by memoryUse().
template <typename Value>
class WordCache {
 public:
  static constexpr std::size_t kBudget = 16 * 1024 * 1024;

  explicit WordCache(std::size_t budget = kBudget) : budget_(budget), slots_(kFirstSlots) {}

  // What `word`, whose std::hash is `hash`, can become; null when it has not been added.
  // Valid until add().
  Value* find(std::string_view word, std::size_t hash) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      if (slot.hash == fingerprint(hash)) {
        Entry& entry = entries_[slot.entry - 1];
        if (entry.word == word) return &entry.value;
      }
    }
  }

  // Adds `word`, which find() did not find. Valid until the next add().
  Value& add(std::string_view word, std::size_t hash, const Value& value) {
    std::size_t cost = sizeof(Entry) + 2 * sizeof(Slot) + word.size() + value.memoryUse();
    if (bytes_ + cost > budget_) {
      entries_.clear();
      std::fill(slots_.begin(), slots_.end(), Slot{});
      bytes_ = 0;
    }
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    bytes_ += cost;
    entries_.push_back(Entry{std::string(word), value});
    place(hash, static_cast<std::uint32_t>(entries_.size()));
    return entries_.back().value;
  }

 private:
  static constexpr std::size_t kFirstSlots = 1 << 12;

  struct Entry {
    std::string word;
    Value value;
  };
  struct Slot {
    std::uint32_t hash = 0;   // fingerprint() of the word's hash
    std::uint32_t entry = 0;  // 1 + the index in entries_; 0 for a free slot
  };

  // The high bits, which the slot's index does not already tell apart.
  static std::uint32_t fingerprint(std::size_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
  }

  void place(std::size_t hash, std::uint32_t entry) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{fingerprint(hash), entry};
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry != 0) {
        place(std::hash<std::string_view>()(entries_[slot.entry - 1].word), slot.entry);
      }
    }
  }

  std::size_t budget_;
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::vector<Entry> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_WORD_CACHE_H_
