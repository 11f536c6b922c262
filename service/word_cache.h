// The words of a text met so far and what each can become. A text's common words come
// back millions of times, so a hit costs a short hash and one probe of a flat table whose
// slot holds all a hit reads: the hash's high bits, the word's length and kind, a short
// word's bytes themselves, and where its value is. Most words become nothing, and those
// hold no value of their own. The values lie in blocks of a fixed number, so that one
// added never moves those before it. The table starts again empty when its entries, as
// costOf() counts them, would take more than its budget.
#ifndef QUORLEX_SERVICE_WORD_CACHE_H_
#define QUORLEX_SERVICE_WORD_CACHE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/byte_loads.h"

namespace quorlex {

// `Value` is copyable or movable, tells whether it holds anything by empty() and the
// bytes it holds, itself included, by memoryUse(). A word is cached once for each kind
// (a small number the caller gives, such as the part of speech wanted).
template <typename Value>
class WordCache {
 public:
  static constexpr std::size_t kBudget = 16 * 1024 * 1024;

  explicit WordCache(std::size_t budget = kBudget) : budget_(budget), slots_(kFirstSlots) {}

  // A word's hash, and, when it is short, its bytes eight at a time, the rest zero: what
  // a look-up works out first, kept by a caller that looks a word up more than once.
  struct Key {
    std::uint64_t hash;
    std::uint64_t head[2];
  };
  // The words are short, so they are taken eight bytes at a time, each step a multiply
  // whose high bits, folded down, reach the slot's index as well as the fingerprint.
  static Key keyOf(std::string_view word, std::uint8_t kind) {
    Key key{seedOf(word.size(), kind), {0, 0}};
    std::size_t i = 0;
    for (; i + 8 <= word.size(); i += 8) {
      std::uint64_t chunk = loadLittleEndian<8>(word.data() + i);
      key.hash = step(key.hash, chunk);
      if (i < kInline) key.head[i / 8] = chunk;
    }
    if (i < word.size()) {
      std::uint64_t chunk = tailOf(word.data() + i, word.size() - i);
      key.hash = step(key.hash, chunk);
      if (i < kInline) key.head[i / 8] = chunk;
    }
    return key;
  }

  // What `word` of `kind` can become; null when it has not been added. Valid until add().
  // Every empty value is found as one, shared: it is not to be changed.
  Value* find(std::string_view word, std::uint8_t kind) { return find(keyOf(word, kind), word, kind); }
  // The same, `key` being keyOf(word, kind).
  Value* find(const Key& key, std::string_view word, std::uint8_t kind) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.value == kFree) return nullptr;
      if (holds(slot, key, word, kind)) return slot.value == kNoValue ? &empty_ : &valueAt(slot.value);
    }
  }

  // Starts to load the slot where a find of `key` begins to look, so that a find soon
  // after waits less for it. Inlined, or the compiler takes the call for one without
  // effect and drops it.
  [[gnu::always_inline]] void prefetch(const Key& key) const {
    __builtin_prefetch(&slots_[key.hash & (slots_.size() - 1)]);
  }

  // Adds `word` of `kind`, which find() did not find, copying `value` or moving it as it
  // is given. Valid until the next add().
  template <typename Given>
  Value& add(std::string_view word, std::uint8_t kind, Given&& value) {
    bool empty = value.empty();
    std::size_t cost = costOf(word, value);
    if (bytes_ + cost > budget_) {
      blocks_.clear();
      values_ = 0;
      longWords_.clear();
      std::fill(slots_.begin(), slots_.end(), Slot{});
      entries_ = 0;
      bytes_ = 0;
    }
    if (2 * (entries_ + 1) > slots_.size()) grow();
    bytes_ += cost;
    ++entries_;
    Key key = keyOf(word, kind);
    Slot slot;
    if (word.size() <= kInline) {
      slot.bytes[0] = key.head[0];
      slot.bytes[1] = key.head[1];
    } else {
      slot.bytes[0] = longWords_.size();
      longWords_.append(word);
    }
    slot.fingerprint = fingerprint(key.hash);
    slot.value = empty ? kNoValue : static_cast<std::uint32_t>(values_);
    slot.size = static_cast<std::uint32_t>(word.size());
    slot.kind = kind;
    place(key.hash, slot);
    if (empty) return empty_;
    if (values_ % kBlockValues == 0) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlockValues);
    }
    ++values_;
    return blocks_.back().emplace_back(std::forward<Given>(value));
  }

 private:
  static constexpr std::size_t kFirstSlots = 1 << 12;
  // The longest word whose bytes its slot holds.
  static constexpr std::size_t kInline = 16;
  static constexpr std::uint32_t kFree = static_cast<std::uint32_t>(-1);
  static constexpr std::uint32_t kNoValue = static_cast<std::uint32_t>(-2);
  // The values a block holds: a power of two, so that a value's block and place in it
  // are a shift and a mask away.
  static constexpr std::size_t kBlockValues = 256;

  // Half a cache line, so that a probe reads one.
  struct alignas(32) Slot {
    // A short word's bytes as Key::head has them; for a longer one, where it begins in
    // longWords_.
    std::uint64_t bytes[2] = {0, 0};
    std::uint32_t fingerprint = 0;  // fingerprint() of the word's hash
    std::uint32_t value = kFree;    // its value's number, as valueAt() takes it; kNoValue for an empty one
    std::uint32_t size = 0;         // the word's
    std::uint8_t kind = 0;
  };
  static_assert(sizeof(Slot) == 32, "two slots to a cache line");

  // What an entry counts against the budget: two slots (the table keeps at least twice
  // as many as it has entries), a long word's bytes, and what its value holds. Where the
  // cache starts again decides the text a seed gives, since a value learns from its use
  // (an inflected word's draws skip the forms found missing) and forgets when dropped.
  static std::size_t costOf(std::string_view word, const Value& value) {
    return 2 * sizeof(Slot) + (word.size() > kInline ? word.size() : 0) + (value.empty() ? 0 : value.memoryUse());
  }

  bool holds(const Slot& slot, const Key& key, std::string_view word, std::uint8_t kind) const {
    if (slot.fingerprint != fingerprint(key.hash) || slot.size != word.size() || slot.kind != kind) return false;
    if (word.size() <= kInline) return slot.bytes[0] == key.head[0] && slot.bytes[1] == key.head[1];
    return std::memcmp(longWords_.data() + slot.bytes[0], word.data(), word.size()) == 0;
  }

  // The 1 to 7 bytes at `p`, the first lowest, the rest zero. Two loads overlap where
  // `count` is no power of two, and so give the same bytes in the same places: no byte
  // past them is read, and no loop runs for each.
  static std::uint64_t tailOf(const char* p, std::size_t count) {
    if (count >= 4) return loadLittleEndian<4>(p) | loadLittleEndian<4>(p + count - 4) << 8 * (count - 4);
    auto byte = [p](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(p[at])} << 8 * at; };
    return byte(0) | byte(count / 2) | byte(count - 1);
  }


  // The hash of the short word a slot holds, from its bytes there.
  static std::uint64_t hashOfShort(const Slot& slot) {
    std::uint64_t hash = seedOf(slot.size, slot.kind);
    for (std::size_t i = 0; i < slot.size; i += 8) hash = step(hash, slot.bytes[i / 8]);
    return hash;
  }

  static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  static std::uint64_t seedOf(std::size_t size, std::uint8_t kind) {
    return (std::uint64_t{size} << 8 | kind) * kMultiplier;
  }
  static std::uint64_t step(std::uint64_t hash, std::uint64_t chunk) {
    std::uint64_t bits = (hash ^ chunk) * kMultiplier;
    return bits ^ (bits >> 32);
  }

  // The high bits, which the slot's index does not already tell apart.
  static std::uint32_t fingerprint(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  Value& valueAt(std::uint32_t number) { return blocks_[number / kBlockValues][number % kBlockValues]; }

  void place(std::uint64_t hash, const Slot& slot) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].value != kFree) i = (i + 1) & mask;
    slots_[i] = slot;
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.value == kFree) continue;
      std::uint64_t hash = slot.size <= kInline
                               ? hashOfShort(slot)
                               : keyOf(std::string_view(longWords_).substr(slot.bytes[0], slot.size), slot.kind).hash;
      place(hash, slot);
    }
  }

  std::size_t budget_;
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t entries_ = 0;  // the slots in use
  std::string longWords_;    // the words longer than kInline, one after another
  // The values that are not empty, in the order added; each block's capacity is
  // reserved when it is begun, so that it never reallocates.
  std::vector<std::vector<Value>> blocks_;
  std::size_t values_ = 0;
  Value empty_{};              // what every empty value is found as
  std::size_t bytes_ = 0;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_WORD_CACHE_H_
