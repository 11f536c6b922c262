#include "service/tagger.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "runtime/charset.h"
#include "service/byte_loads.h"
#include "service/letters.h"
#include "service/sense_counts.h"
#include "service/thesaurus.h"
#include "service/thesaurus_file.h"

namespace quorlex {

namespace {

// ## The tag set

// The model's tags, in the spelling of its files, with their Penn names and classes.
struct TagInfo {
  std::string_view model;
  std::string_view penn;  // NUL-terminated, as TokenTag::fine promises
  WordClass wordClass;
};

constexpr TagInfo kTags[] = {
    {"cc", "CC", WordClass::kOther},     {"cd", "CD", WordClass::kOther},
    {"det", "DT", WordClass::kOther},    {"ex", "EX", WordClass::kOther},
    {"fw", "FW", WordClass::kOther},     {"in", "IN", WordClass::kOther},
    {"jj", "JJ", WordClass::kAdjective}, {"jjr", "JJR", WordClass::kAdjective},
    {"jjs", "JJS", WordClass::kAdjective}, {"lrb", "-LRB-", WordClass::kOther},
    {"ls", "LS", WordClass::kOther},     {"md", "MD", WordClass::kOther},
    {"nn", "NN", WordClass::kNoun},      {"nnp", "NNP", WordClass::kNoun},
    {"nnps", "NNPS", WordClass::kNoun},  {"nns", "NNS", WordClass::kNoun},
    {"pdt", "PDT", WordClass::kOther},   {"pos", "POS", WordClass::kOther},
    {"pp", ".", WordClass::kOther},      {"ppc", ",", WordClass::kOther},
    {"ppd", "$", WordClass::kOther},     {"ppl", "``", WordClass::kOther},
    {"ppr", "''", WordClass::kOther},    {"pps", ":", WordClass::kOther},
    {"prp", "PRP", WordClass::kOther},   {"prps", "PRP$", WordClass::kOther},
    {"rb", "RB", WordClass::kAdverb},    {"rbr", "RBR", WordClass::kAdverb},
    {"rbs", "RBS", WordClass::kAdverb},  {"rp", "RP", WordClass::kOther},
    {"rrb", "-RRB-", WordClass::kOther}, {"sym", "SYM", WordClass::kOther},
    {"to", "TO", WordClass::kOther},     {"uh", "UH", WordClass::kOther},
    {"vb", "VB", WordClass::kVerb},      {"vbd", "VBD", WordClass::kVerb},
    {"vbg", "VBG", WordClass::kVerb},    {"vbn", "VBN", WordClass::kVerb},
    {"vbp", "VBP", WordClass::kVerb},    {"vbz", "VBZ", WordClass::kVerb},
    {"wdt", "WDT", WordClass::kOther},   {"wp", "WP", WordClass::kOther},
    {"wps", "WP$", WordClass::kOther},   {"wrb", "WRB", WordClass::kOther},
};
constexpr int kTagCount = sizeof(kTags) / sizeof(kTags[0]);
using Tag = std::uint8_t;

// A tag's name as one number: its letters, and its length above them; 0 for a name
// longer than any tag's. The model's files name a tag for each of their 50,000 counts,
// and a comparison of numbers costs less than one of names.
constexpr std::uint64_t packedName(std::string_view name) {
  if (name.size() > 7) return 0;
  std::uint64_t packed = std::uint64_t{name.size()} << 56;
  for (std::size_t i = 0; i < name.size(); ++i) {
    packed |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return packed;
}

using PackedNames = std::array<std::uint64_t, kTagCount>;
// Each tag's name in the model's files, and its Penn name.
constexpr PackedNames packedNames(std::string_view TagInfo::*name) {
  PackedNames names{};
  for (int t = 0; t < kTagCount; ++t) names[t] = packedName(kTags[t].*name);
  return names;
}
constexpr PackedNames kPackedNames = packedNames(&TagInfo::model);
constexpr PackedNames kPackedPennNames = packedNames(&TagInfo::penn);
static_assert([] {
  for (const PackedNames* names : {&kPackedNames, &kPackedPennNames}) {
    for (std::uint64_t name : *names) {
      if (name == 0) return false;
    }
  }
  return true;
}(), "every tag's names are of seven letters at most");

// The tag named `name` among `names`; -1 for none.
constexpr int tagNamed(const PackedNames& names, std::string_view name) {
  std::uint64_t packed = packedName(name);
  if (packed == 0) return -1;
  for (int t = 0; t < kTagCount; ++t) {
    if (names[t] == packed) return t;
  }
  return -1;
}

constexpr int tagOf(std::string_view name) { return tagNamed(kPackedNames, name); }

// The tags the decoder starts a sentence after, and the WordNet parts map to.
constexpr Tag kSentenceEnd = static_cast<Tag>(tagOf("pp"));
constexpr Tag kNN = static_cast<Tag>(tagOf("nn"));
constexpr Tag kNNS = static_cast<Tag>(tagOf("nns"));
constexpr Tag kVB = static_cast<Tag>(tagOf("vb"));
constexpr Tag kVBP = static_cast<Tag>(tagOf("vbp"));
constexpr Tag kVBZ = static_cast<Tag>(tagOf("vbz"));
constexpr Tag kVBD = static_cast<Tag>(tagOf("vbd"));
constexpr Tag kVBN = static_cast<Tag>(tagOf("vbn"));
constexpr Tag kVBG = static_cast<Tag>(tagOf("vbg"));
constexpr Tag kJJ = static_cast<Tag>(tagOf("jj"));
constexpr Tag kJJR = static_cast<Tag>(tagOf("jjr"));
constexpr Tag kJJS = static_cast<Tag>(tagOf("jjs"));
constexpr Tag kRB = static_cast<Tag>(tagOf("rb"));
constexpr Tag kRBR = static_cast<Tag>(tagOf("rbr"));
constexpr Tag kRBS = static_cast<Tag>(tagOf("rbs"));

// A set of tags, a bit a tag.
using TagSet = std::uint64_t;
static_assert(kTagCount <= 64, "a tag set has a bit for every tag");

constexpr TagSet tagBit(Tag tag) { return TagSet{1} << tag; }

// Calls `visit(tag)` for each tag of `tags`, in the order of kTags.
template <typename Visit>
void forEachTag(TagSet tags, Visit visit) {
  for (; tags != 0; tags &= tags - 1) visit(static_cast<Tag>(__builtin_ctzll(tags)));
}

// The tags WordNet's parts of speech map to.
constexpr TagSet kWordNetTags = tagBit(kJJ) | tagBit(kJJR) | tagBit(kJJS) | tagBit(kNN) |
                                tagBit(kNNS) | tagBit(kRB) | tagBit(kRBR) | tagBit(kRBS) |
                                tagBit(kVB) | tagBit(kVBD) | tagBit(kVBG) | tagBit(kVBN) |
                                tagBit(kVBP) | tagBit(kVBZ);

// A transition the corpus never saw is rare, not impossible: it keeps a path alive
// when no other fits.
constexpr float kUnseenTransition = 1e-6f;
// How many corpus observations WordNet's parts of speech of a known word weigh: enough
// to let the context choose a part the corpus never saw the word in ("he copies"), too
// few to outweigh what it did see. From 1 to 10 the hand-tagged sample's accuracy barely
// moves; 10 is the best of those.
constexpr float kWordNetWeight = 10.0f;
// For a word the corpus lacks, how much WordNet's parts of speech weigh against its
// shape (capitals, ending).
constexpr float kWordNetShare = 0.8f;
// A tag with less than this share of a word's weight is left out of its candidates: on
// the hand-tagged sample that costs nothing, and the lattice is smaller.
constexpr float kLeastShare = 0.01f;
// Words are looked up in a buffer of this size; longer ones are told by their shape.
constexpr std::size_t kMaxLookup = 64;

// ## Characters

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The character at `p`: its length (1 for a byte that begins none) and code point.
int characterAt(const unsigned char* p, std::size_t size, wchar_t* wide) {
  if (p[0] < 0x80) {
    *wide = p[0];
    return 1;
  }
  int length = decodeUtf8(p, size, wide);
  if (length > 0) return length;
  *wide = 0xFFFD;
  return 1;
}

bool isApostrophe(wchar_t c) { return c == L'\'' || c == 0x2019; }

// Compared from the last letter back: the endings a word is tried with mostly differ
// there, and so cost one comparison each.
bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && std::equal(end.rbegin(), end.rend(), s.rbegin());
}

// ## A table of words

// Words to records: open addressing over one block in which each word's record holds
// what the word maps to (its payload) next to its letters, so that a word found costs
// its slot and its record, a cache line or two, and a hundred thousand words little
// more than their letters and payloads.
class WordTable {
 public:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  std::size_t size() const { return size_; }

  // Eight bytes at a time, the last eight (or the last four, or the last) overlapping
  // those before, so that no load is of a length known only when run; every bit of the
  // word reaches both halves.
  static std::uint64_t hash(std::string_view word) {
    const char* p = word.data();
    std::size_t size = word.size();
    std::uint64_t h = size * 0x9E3779B97F4A7C15ull;
    auto mix = [&h](std::uint64_t eight) {
      h = (h ^ eight) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 31;
    };
    if (size >= 8) {
      for (std::size_t at = 0; at + 8 < size; at += 8) mix(loadLittleEndian<8>(p + at));
      mix(loadLittleEndian<8>(p + size - 8));
    } else if (size >= 4) {
      mix(loadLittleEndian<4>(p) | loadLittleEndian<4>(p + size - 4) << 32);
    } else if (size > 0) {
      mix(loadLittleEndian<1>(p) | loadLittleEndian<1>(p + size / 2) << 8 | loadLittleEndian<1>(p + size - 1) << 16);
    }
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 29);
  }

  // Room for `words` words in all, so that a table filled from a file of known length
  // is not grown and hashed again as it fills.
  void reserve(std::size_t words) {
    if (words * 4 <= slots_.size() * 3) return;
    std::size_t slots = std::max<std::size_t>(64, slots_.size());
    while (slots * 3 < words * 4) slots *= 2;
    rehash(slots);
  }

  // The record of `word`, added with a payload of `payloadBytes` zeros (a multiple of 4)
  // when new; kAbsent for a word longer than kLongestWord, a payload larger than
  // kMostPayload, or when the block would pass what a record's number can reach.
  std::uint32_t insert(std::string_view word, std::size_t payloadBytes = 0) {
    if (word.size() > kLongestWord || payloadBytes > kMostPayload) return kAbsent;
    // Up to three slots in four used: half the memory of a table kept half empty, and
    // probed little more.
    if ((size_ + 1) * 4 > slots_.size() * 3) rehash(std::max<std::size_t>(64, slots_.size() * 2));
    std::uint64_t h = hash(word);
    std::size_t slot = findSlot(word, h);
    if (slots_[slot] != kEmpty) return static_cast<std::uint32_t>(slots_[slot]);
    std::size_t begin = recordsEnd_;
    std::size_t end = begin + 4 + payloadBytes + (word.size() + 3) / 4 * 4;
    if (end / 4 >= kAbsent) return kAbsent;
    if (end > recordsRoom_) moveRecords(std::max(end, recordsRoom_ * 2));
    recordsEnd_ = end;
    std::memset(&records_[begin], 0, end - begin);
    std::uint32_t header = static_cast<std::uint32_t>(word.size()) |
                           static_cast<std::uint32_t>(payloadBytes / 4) << 24;
    std::memcpy(&records_[begin], &header, 4);
    std::memcpy(&records_[begin + 4 + payloadBytes], word.data(), word.size());
    std::uint32_t record = static_cast<std::uint32_t>(begin / 4);
    slots_[slot] = (h & kPrintMask) | record;
    filter_[filterWordOf(h)] |= filterBitsOf(h);
    ++size_;
    return record;
  }

  // Starts to load the filter and the first slot find(word) reads, so that a find soon
  // after waits less. Inlined, or the compiler takes the call for one without effect.
  [[gnu::always_inline]] void prefetch(std::string_view word) const {
    if (slots_.empty()) return;
    std::uint64_t h = hash(word);
    __builtin_prefetch(&filter_[filterWordOf(h)]);
    __builtin_prefetch(&slots_[static_cast<std::size_t>(h) & (slots_.size() - 1)]);
  }

  std::uint32_t find(std::string_view word) const {
    if (slots_.empty() || word.size() > kLongestWord) return kAbsent;
    std::uint64_t h = hash(word);
    if (!mayHold(h)) return kAbsent;
    std::uint64_t found = slots_[findSlot(word, h)];
    return found == kEmpty ? kAbsent : static_cast<std::uint32_t>(found);
  }

  std::string_view word(std::uint32_t record) const {
    std::uint32_t header = headerOf(record);
    std::size_t letters = std::size_t{record} * 4 + 4 + (header >> 24) * 4;
    return {reinterpret_cast<const char*>(&records_[letters]), header & kLongestWord};
  }

  std::size_t payloadBytes(std::uint32_t record) const { return (headerOf(record) >> 24) * 4; }

  // The record's payload, as objects of a trivial type of an alignment of 4 at most
  // written there (by memcpy or through this pointer). Valid until the next insert.
  template <typename Value>
  const Value* payload(std::uint32_t record) const {
    static_assert(std::is_trivially_copyable_v<Value> && alignof(Value) <= 4, "a payload is bytes");
    return reinterpret_cast<const Value*>(&records_[std::size_t{record} * 4 + 4]);
  }
  template <typename Value>
  Value* payload(std::uint32_t record) {
    return const_cast<Value*>(static_cast<const WordTable*>(this)->payload<Value>(record));
  }

  // The records' block cut to what they fill, once the table is filled.
  void shrinkToFit() { moveRecords(recordsEnd_); }

  static constexpr std::size_t kLongestWord = (1 << 24) - 1;
  static constexpr std::size_t kMostPayload = 255 * 4;

 private:
  // A slot holds the word's record number in its low half and the high half of its hash
  // in the other, so that a probe compares letters only when the hashes agree. A record
  // is a header (the word's length in the low 24 bits, the payload's in 4-byte words in
  // the high 8), the payload, and the word, 4-aligned.
  static constexpr std::uint64_t kEmpty = UINT64_MAX;
  static constexpr std::uint64_t kPrintMask = 0xFFFFFFFF00000000ull;

  // A filter of two bits a word, both in one 64-bit word of it, of a byte a slot: it
  // answers most words the table lacks (WordNet is asked for a base of every inflection
  // a word might be) from a block an eighth the size of the slots, which the cache keeps.
  // The bits come from other parts of the hash than the slot's number.
  static std::uint64_t filterBitsOf(std::uint64_t h) {
    return std::uint64_t{1} << (h >> 58) | std::uint64_t{1} << ((h >> 52) & 63);
  }
  std::size_t filterWordOf(std::uint64_t h) const {
    return static_cast<std::size_t>(h >> 24) & (filter_.size() - 1);
  }
  bool mayHold(std::uint64_t h) const {
    std::uint64_t bits = filterBitsOf(h);
    return (filter_[filterWordOf(h)] & bits) == bits;
  }

  // The records into a block of `room` bytes. Grown by doubling, and written only as
  // records come: the room not yet used costs no memory the system has to give.
  void moveRecords(std::size_t room) {
    std::unique_ptr<unsigned char[]> moved(new unsigned char[room]);
    if (recordsEnd_ > 0) std::memcpy(moved.get(), records_.get(), recordsEnd_);
    records_ = std::move(moved);
    recordsRoom_ = room;
  }

  std::uint32_t headerOf(std::uint32_t record) const {
    std::uint32_t header;
    std::memcpy(&header, &records_[std::size_t{record} * 4], 4);
    return header;
  }

  std::size_t findSlot(std::string_view word, std::uint64_t h) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(h) & mask;; slot = (slot + 1) & mask) {
      std::uint64_t held = slots_[slot];
      if (held == kEmpty) return slot;
      if ((held & kPrintMask) == (h & kPrintMask) &&
          this->word(static_cast<std::uint32_t>(held)) == word) {
        return slot;
      }
    }
  }

  // The records read in the order they lie, not in the slots' (each a cache miss), and
  // each placed without a comparison: no two hold the same word.
  void rehash(std::size_t slots) {
    slots_.assign(slots, kEmpty);
    filter_.assign(slots / 8, 0);
    std::size_t mask = slots - 1;
    for (std::size_t at = 0; at < recordsEnd_;) {
      std::uint32_t record = static_cast<std::uint32_t>(at / 4);
      std::string_view word = this->word(record);
      std::uint64_t h = hash(word);
      std::size_t slot = static_cast<std::size_t>(h) & mask;
      while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
      slots_[slot] = (h & kPrintMask) | record;
      filter_[filterWordOf(h)] |= filterBitsOf(h);
      at += 4 + payloadBytes(record) + (word.size() + 3) / 4 * 4;
    }
  }

  // The records, in the order their words came, in recordsEnd_ bytes of recordsRoom_;
  // operator new's block is aligned for any payload.
  std::unique_ptr<unsigned char[]> records_;
  std::size_t recordsEnd_ = 0;
  std::size_t recordsRoom_ = 0;
  std::vector<std::uint64_t> slots_;
  std::vector<std::uint64_t> filter_;
  std::size_t size_ = 0;
};

// ## Reading files

struct LoadError {
  TaggerStatus status;
  std::string path;
  std::string reason;
};

bool readFile(const std::string& path, std::string* text, LoadError* error) {
  try {
    *text = ThesaurusFile(path).read();
    return true;
  } catch (const ThesaurusError& failure) {
    TaggerStatus status = failure.kind() == ThesaurusError::Kind::kNotFound ? TaggerStatus::kMissing
                                                                           : TaggerStatus::kUnreadable;
    *error = {status, path, failure.reason()};
    return false;
  }
}

// Calls `line(text, number)` for each line of `text`.
template <typename Line>
bool forEachLine(std::string_view text, Line line) {
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (!line(one, ++number)) return false;
  }
  return true;
}

template <typename Number>
bool parseNumber(std::string_view text, Number* value) {
  auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return code == std::errc() && end == text.data() + text.size();
}

// Most numbers the tagger reads are counts, whole numbers, which from_chars reads as
// floats at several times the cost of their digits. Of up to nine digits, a count is
// converted as from_chars rounds it, to the nearest float.
bool parseNumber(std::string_view text, float* value) {
  constexpr std::size_t kMostDigits = 9;
  if (text.empty() || text.size() > kMostDigits) return parseNumber<float>(text, value);
  std::uint32_t whole = 0;
  for (char c : text) {
    if (!isDigit(static_cast<unsigned char>(c))) return parseNumber<float>(text, value);
    whole = whole * 10 + static_cast<std::uint32_t>(c - '0');
  }
  *value = static_cast<float>(whole);
  return true;
}

// One line of the model's files: KEY: { TAG: NUMBER, TAG: NUMBER ... }, the key quoted
// or not. False when the line is not of that form; the header "--- ..." and empty lines
// are no entries (an empty key).
bool parseEntry(std::string_view line, std::string_view* key,
                std::vector<std::pair<Tag, float>>* values) {
  values->clear();
  *key = {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.empty() || line.substr(0, 3) == "---") return true;
  std::size_t open = line.find(": { ");
  if (open == std::string_view::npos || line.size() < open + 6 ||
      line.substr(line.size() - 2) != " }") {
    return false;
  }
  *key = line.substr(0, open);
  if (key->size() >= 2 && key->front() == '"' && key->back() == '"') {
    *key = key->substr(1, key->size() - 2);
  }
  std::string_view rest = line.substr(open + 4, line.size() - open - 6);
  while (!rest.empty()) {
    std::size_t comma = rest.find(", ");
    std::string_view pair = rest.substr(0, comma);
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 2);
    std::size_t colon = pair.find(": ");
    if (colon == std::string_view::npos) return false;
    int tag = tagOf(pair.substr(0, colon));
    float value = 0;
    if (tag < 0 || !parseNumber(pair.substr(colon + 2), &value) || !(value >= 0)) return false;
    values->emplace_back(static_cast<Tag>(tag), value);
  }
  return !key->empty() && !values->empty();
}

std::string lowerAscii(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return lower;
}

}  // namespace

// ## WordNet

// WordNet's parts of speech for each lemma, weighed by its senses, and the parts of
// speech of an inflected form through WordNet's own detachment rules and irregular forms.
class WordNetParts {
 public:
  enum Part { kNounPart, kVerbPart, kAdjectivePart, kAdverbPart, kParts };
  using Weights = std::array<float, kParts>;

  bool load(const std::string& dir) {
    static const char* const kIndex[kParts] = {"index.noun", "index.verb", "index.adj",
                                               "index.adv"};
    static const char* const kExceptions[kParts] = {"noun.exc", "verb.exc", "adj.exc",
                                                    "adv.exc"};
    std::string text;
    LoadError ignored;
    for (int part = 0; part < kParts; ++part) {
      if (!readFile(dir + "/" + kIndex[part], &text, &ignored)) return false;
      lemmas_.reserve(lemmas_.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
      forEachLine(text, [&](std::string_view line, std::size_t) {
        addIndexLine(line, static_cast<Part>(part));
        return true;
      });
    }
    if (readFile(dir + "/cntlist.rev", &text, &ignored)) {
      forEachLine(text, [&](std::string_view line, std::size_t) {
        addSenseCount(line);
        return true;
      });
    }
    for (int part = 0; part < kParts; ++part) {
      if (!readFile(dir + "/" + kExceptions[part], &text, &ignored)) continue;
      forEachLine(text, [&](std::string_view line, std::size_t) {
        addException(line, static_cast<Part>(part));
        return true;
      });
    }
    lemmas_.shrinkToFit();
    exceptionForms_.shrinkToFit();
    return lemmas_.size() > 0;
  }

  void prefetchLemma(std::string_view lemma) const { lemmas_.prefetch(lemma); }

  // The weights of `lemma`'s parts of speech; null when WordNet lacks it.
  const Weights* lemma(std::string_view lemma) const {
    std::uint32_t record = lemmas_.find(lemma);
    return record == WordTable::kAbsent ? nullptr : lemmas_.payload<Weights>(record);
  }

  // How likely each tag is for `word` (in lower case) by WordNet: its weight per tag
  // added into `weights`; the total, 0 when WordNet knows no form of it.
  float tagWeights(std::string_view word, std::array<float, kTagCount>* weights) const {
    float total = 0;
    auto add = [&](Tag tag, float weight) {
      (*weights)[tag] += weight;
      total += weight;
    };
    if (const Weights* w = lemma(word)) {
      add(kNN, (*w)[kNounPart]);
      add(kVB, (*w)[kVerbPart] / 2);
      add(kVBP, (*w)[kVerbPart] / 2);
      add(kJJ, (*w)[kAdjectivePart]);
      add(kRB, (*w)[kAdverbPart]);
    }
    // Several rules detach the same base ("copies": "s" for the noun and the verb, and
    // "es" to "e"): each is looked up once, known by the length of the word it keeps and
    // the letters it adds. A base that adds none is looked up where it lies in `word`;
    // most rules' replacement is the ending's first letters, and so adds none.
    struct Base {
      std::size_t kept;
      std::string_view added;
      const Weights* weights;
    };
    std::array<Base, 20> bases;
    std::size_t baseCount = 0;
    std::string base;
    auto detached = [&](std::string_view ending, std::string_view replacement, Part part) {
      if (!endsWith(word, ending) || word.size() == ending.size()) return 0.0f;
      std::size_t kept = word.size() - ending.size();
      if (!replacement.empty() && word.compare(kept, replacement.size(), replacement) == 0) {
        kept += replacement.size();
        replacement = {};
      }
      const Base* found = std::find_if(bases.begin(), bases.begin() + baseCount, [&](const Base& b) {
        return b.kept == kept && b.added == replacement;
      });
      if (found == bases.begin() + baseCount) {
        std::string_view key = word.substr(0, kept);
        if (!replacement.empty()) key = base.assign(key).append(replacement);
        bases[baseCount] = {kept, replacement, lemma(key)};
        found = &bases[baseCount++];
      }
      return found->weights == nullptr ? 0.0f : (*found->weights)[part];
    };
    struct Rule {
      std::string_view ending;
      std::string_view replacement;
      Part part;
      Tag tag;
      Tag second;  // the same weight split with a second tag, or the first again
    };
    static const Rule kRules[] = {
        {"s", "", kNounPart, kNNS, kNNS},      {"ses", "s", kNounPart, kNNS, kNNS},
        {"xes", "x", kNounPart, kNNS, kNNS},   {"zes", "z", kNounPart, kNNS, kNNS},
        {"ches", "ch", kNounPart, kNNS, kNNS}, {"shes", "sh", kNounPart, kNNS, kNNS},
        {"men", "man", kNounPart, kNNS, kNNS}, {"ies", "y", kNounPart, kNNS, kNNS},
        {"s", "", kVerbPart, kVBZ, kVBZ},      {"ies", "y", kVerbPart, kVBZ, kVBZ},
        {"es", "e", kVerbPart, kVBZ, kVBZ},    {"es", "", kVerbPart, kVBZ, kVBZ},
        {"ed", "e", kVerbPart, kVBD, kVBN},    {"ed", "", kVerbPart, kVBD, kVBN},
        {"ing", "e", kVerbPart, kVBG, kVBG},   {"ing", "", kVerbPart, kVBG, kVBG},
        {"er", "", kAdjectivePart, kJJR, kJJR}, {"est", "", kAdjectivePart, kJJS, kJJS},
        {"er", "e", kAdjectivePart, kJJR, kJJR}, {"est", "e", kAdjectivePart, kJJS, kJJS},
    };
    // Most rules end in a letter the word does not: those are passed over by it alone.
    char last = word.empty() ? '\0' : word.back();
    for (const Rule& rule : kRules) {
      if (rule.ending.back() != last) continue;
      float weight = detached(rule.ending, rule.replacement, rule.part);
      if (weight == 0) continue;
      add(rule.tag, rule.tag == rule.second ? weight : weight / 2);
      if (rule.tag != rule.second) add(rule.second, weight / 2);
    }
    std::uint32_t exception = exceptionForms_.find(word);
    if (exception != WordTable::kAbsent) {
      const Weights& w = *exceptionForms_.payload<Weights>(exception);
      add(kNNS, w[kNounPart]);
      if (endsWith(word, "ing")) {
        add(kVBG, w[kVerbPart]);
      } else {
        add(kVBD, w[kVerbPart] / 2);
        add(kVBN, w[kVerbPart] / 2);
      }
      bool most = endsWith(word, "st");
      add(most ? kJJS : kJJR, w[kAdjectivePart]);
      add(most ? kRBS : kRBR, w[kAdverbPart]);
    }
    return total;
  }


 private:
  // "lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...":
  // each sense without a count weighs one; the counted ones come from cntlist.rev.
  void addIndexLine(std::string_view line, Part part) {
    if (line.empty() || line[0] == ' ') return;
    // Read field by field: the lines number 150,000, and the pointers between p_cnt and
    // sense_cnt are only skipped. A field is a few characters, passed over in a loop that
    // costs less than a call of memchr.
    std::size_t begin = 0;
    auto next = [&line, &begin]() {
      while (begin < line.size() && line[begin] == ' ') ++begin;
      std::size_t end = begin;
      while (end < line.size() && line[end] != ' ') ++end;
      std::string_view field = line.substr(begin, end - begin);
      begin = end;
      return field;
    };
    std::string_view lemma = next();
    next();
    next();
    int pointers = 0;
    float senses = 0;
    float counted = 0;
    if (!parseNumber(next(), &pointers) || pointers < 0 || pointers > kMostPointers) return;
    for (int k = 0; k < pointers; ++k) next();
    if (!parseNumber(next(), &senses) || !parseNumber(next(), &counted)) return;
    std::uint32_t record = lemmas_.insert(lemma, sizeof(Weights));
    if (record != WordTable::kAbsent) {
      (*lemmas_.payload<Weights>(record))[part] += std::max(0.0f, senses - counted);
    }
  }

  // Far more pointer kinds than WordNet has: a line that claims more is damaged.
  static constexpr int kMostPointers = 58;

  // A cntlist.rev line: its count weighs in its lemma's part.
  void addSenseCount(std::string_view line) {
    SenseCountLine read;
    if (!readSenseCountLine(line, &read)) return;
    std::uint32_t record = lemmas_.find(read.lemma);
    if (record == WordTable::kAbsent) return;
    static_assert(static_cast<int>(IrregularForms::Part::kNoun) == kNounPart &&
                      static_cast<int>(IrregularForms::Part::kVerb) == kVerbPart &&
                      static_cast<int>(IrregularForms::Part::kAdjective) == kAdjectivePart &&
                      static_cast<int>(IrregularForms::Part::kAdverb) == kAdverbPart,
                  "the two name the parts in one order");
    (*lemmas_.payload<Weights>(record))[static_cast<int>(read.part)] += static_cast<float>(read.count);
  }

  // "form base [base...]": the form weighs what its bases weigh in that part.
  void addException(std::string_view line, Part part) {
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return;
    std::string_view form = line.substr(0, space);
    float weight = 0;
    for (std::string_view bases = line.substr(space + 1); !bases.empty();) {
      std::size_t end = bases.find(' ');
      if (const Weights* w = lemma(bases.substr(0, end))) weight += (*w)[part];
      bases.remove_prefix(end == std::string_view::npos ? bases.size() : end + 1);
    }
    if (weight == 0) return;
    std::uint32_t record = exceptionForms_.insert(form, sizeof(Weights));
    if (record != WordTable::kAbsent) (*exceptionForms_.payload<Weights>(record))[part] += weight;
  }

  // Each lemma's weights next to its letters, and each irregular form's.
  WordTable lemmas_;
  WordTable exceptionForms_;
};

// ## The model

namespace {

// One tag a word may have, with how much more likely the word is under that tag than
// on average: P(tag | word) / P(tag), which orders the tags of a position as
// P(word | tag) does (Bayes), without the word's own frequency.
struct Candidate {
  Tag tag;
  float emission;
};

}  // namespace

class Tagger::Model {
 public:
  // The shapes of words the corpus lacks, as unknown.yml and words.yml name them.
  enum Shape {
    kAbbreviation, kCapitalised, kEd, kHyphenated, kHyphenatedAdjective, kIng, kLy,
    kPlural, kSymbol, kTion, kUnknownShape, kNumber, kOrdinal, kLeftBracket,
    kRightBracket, kShapes
  };

  bool load(const TaggerOptions& options, LoadError* error) {
    if (!options.wordNetDir.empty() && !wordNet_.load(options.wordNetDir)) wordNet_ = {};
    hasWordNet_ = wordNet_.lemma("be") != nullptr;
    return loadTransitions(options.modelDir + "/tags.yml", error) &&
           loadWords({options.modelDir + "/words.yml", options.modelDir + "/unknown.yml"},
                     error);
  }

  bool hasWordNet() const { return hasWordNet_; }
  const WordNetParts& wordNet() const { return wordNet_; }

  // The tags the corpus has `word` under, one bit a tag; 0 when it lacks the word.
  TagSet corpusTags(std::string_view word) const {
    std::uint32_t record = words_.find(word);
    TagSet tags = 0;
    if (record != WordTable::kAbsent) std::memcpy(&tags, words_.payload<char>(record), sizeof tags);
    return tags;
  }

  // The transitions from `from`, by the tag they go to, and those to `to`, by the tag
  // they come from: a loop over the tags before a position reads a row as one over those
  // after it does.
  const float* transitionsFrom(Tag from) const { return transitions_[from].data(); }
  const float* transitionsTo(Tag to) const { return transitionsTo_[to].data(); }

  // The tags of an entry of words.yml or unknown.yml; empty when absent.
  std::pair<const Candidate*, std::size_t> lookup(std::string_view word) const {
    std::uint32_t record = words_.find(word);
    if (record == WordTable::kAbsent) return {nullptr, 0};
    return candidatesOf(record);
  }

  std::pair<const Candidate*, std::size_t> shape(Shape shape) const {
    return candidatesOf(shapeRecords_[shape]);
  }

  // True when the model has `word` with a period ("Mr.") as a word of its own: asked of
  // every word the stream meets anew, and answered from a table small enough to stay in
  // the cache.
  bool hasDotted(std::string_view word) const {
    return dottedStems_.find(word) != WordTable::kAbsent;
  }

  // The tags of a word from their weights: each as P(tag | word) / P(tag), but for
  // those too rare to matter, in the order of kTags.
  // Only the tags of `tags` are looked at: the others weigh nothing.
  void appendCandidates(const std::array<float, kTagCount>& weights, float total, TagSet tags,
                        std::vector<Candidate>* out) const {
    forEachTag(tags, [&](Tag t) {
      if (weights[t] > kLeastShare * total && prior_[t] > 0) {
        out->push_back({t, weights[t] / total / prior_[t]});
      }
    });
  }


 private:
  bool loadTransitions(const std::string& path, LoadError* error) {
    std::string text;
    if (!readFile(path, &text, error)) return false;
    for (auto& row : transitions_) row.fill(kUnseenTransition);
    std::vector<std::pair<Tag, float>> values;
    std::size_t rows = 0;
    bool parsed = forEachLine(text, [&](std::string_view line, std::size_t number) {
      std::string_view key;
      int from = -1;
      if (!parseEntry(line, &key, &values) || (!key.empty() && (from = tagOf(key)) < 0)) {
        *error = {TaggerStatus::kFormat, path,
                  "line " + std::to_string(number) + " is no row of tag transitions"};
        return false;
      }
      if (key.empty()) return true;
      ++rows;
      for (auto [to, p] : values) transitions_[from][to] = std::max(p, kUnseenTransition);
      return true;
    });
    if (parsed && rows == 0) *error = {TaggerStatus::kFormat, path, "no tag transitions"};
    for (int from = 0; from < kTagCount; ++from) {
      for (int to = 0; to < kTagCount; ++to) transitionsTo_[to][from] = transitions_[from][to];
    }
    return parsed && rows > 0;
  }

  bool loadWords(const std::vector<std::string>& paths, LoadError* error) {
    // Counts first, for the priors of the tags; candidates once those are known.
    std::vector<std::pair<Tag, float>> values;
    WordTable keys;
    std::vector<std::uint32_t> keyRecords;
    std::vector<std::uint64_t> corpusTags;
    std::vector<std::uint32_t> countBegins{0};
    std::vector<std::pair<Tag, float>> counts;
    std::array<double, kTagCount> totals{};
    std::vector<std::string> texts(paths.size());
    for (std::size_t f = 0; f < paths.size(); ++f) {
      if (!readFile(paths[f], &texts[f], error)) return false;
      keys.reserve(keys.size() + static_cast<std::size_t>(std::count(texts[f].begin(), texts[f].end(), '\n')));
      bool parsed = forEachLine(texts[f], [&](std::string_view line, std::size_t number) {
        std::string_view key;
        if (!parseEntry(line, &key, &values)) {
          *error = {TaggerStatus::kFormat, paths[f],
                    "line " + std::to_string(number) + " is no word with tag counts"};
          return false;
        }
        std::size_t known = keys.size();
        std::uint32_t record = key.empty() ? WordTable::kAbsent : keys.insert(key);
        if (record == WordTable::kAbsent || keys.size() == known) return true;
        keyRecords.push_back(record);
        TagSet seen = 0;
        for (auto [tag, count] : values) {
          counts.emplace_back(tag, count);
          // The shapes' counts are made-up proportions, not the corpus's.
          if (f == 0) totals[tag] += count;
          if (f == 0 && count > 0) seen |= tagBit(tag);
        }
        corpusTags.push_back(seen);
        countBegins.push_back(static_cast<std::uint32_t>(counts.size()));
        return true;
      });
      if (!parsed) return false;
    }
    double sum = 0;
    for (double total : totals) sum += total;
    if (sum <= 0) {
      *error = {TaggerStatus::kFormat, paths[0], "no words"};
      return false;
    }
    for (int t = 0; t < kTagCount; ++t) prior_[t] = static_cast<float>(totals[t] / sum);

    // Each word's record: its tags in the corpus alone, then its candidates.
    std::array<float, kTagCount> weights;
    std::vector<Candidate> candidates;
    words_.reserve(keyRecords.size());
    for (std::size_t k = 0; k < keyRecords.size(); ++k) {
      weights.fill(0);
      float total = 0;
      TagSet weighed = 0;
      for (std::uint32_t i = countBegins[k]; i < countBegins[k + 1]; ++i) {
        weights[counts[i].first] += counts[i].second;
        total += counts[i].second;
        weighed |= tagBit(counts[i].first);
      }
      std::string_view word = keys.word(keyRecords[k]);
      if (hasWordNet_ && total > 0 && isPlainWord(word)) {
        std::array<float, kTagCount> wordNet{};
        float wordNetTotal = wordNet_.tagWeights(lowerAscii(word), &wordNet);
        if (wordNetTotal > 0) {
          forEachTag(kWordNetTags, [&](Tag t) {
            weights[t] += kWordNetWeight * wordNet[t] / wordNetTotal;
          });
          total += kWordNetWeight;
          weighed |= kWordNetTags;
        }
      }
      candidates.clear();
      if (total > 0) appendCandidates(weights, total, weighed, &candidates);
      std::uint32_t record =
          words_.insert(word, sizeof(std::uint64_t) + candidates.size() * sizeof(Candidate));
      if (record == WordTable::kAbsent) continue;
      char* payload = words_.payload<char>(record);
      std::memcpy(payload, &corpusTags[k], sizeof(std::uint64_t));
      if (!candidates.empty()) {
        std::memcpy(payload + sizeof(std::uint64_t), candidates.data(),
                    candidates.size() * sizeof(Candidate));
      }
      if (word.size() > 1 && word.back() == '.' && !candidates.empty()) {
        dottedStems_.insert(word.substr(0, word.size() - 1));
      }
    }
    words_.shrinkToFit();
    dottedStems_.shrinkToFit();

    static const char* const kShapeKeys[kShapes] = {
        "-abr-", "-cap-", "-ed-", "-hyp-", "-hyp-adj-", "-ing-", "-ly-", "-s-", "-sym-",
        "-tion-", "-unknown-", "*NUM*", "*ORD*", "*LRB*", "*RRB*"};
    for (int s = 0; s < kShapes; ++s) {
      shapeRecords_[s] = words_.find(kShapeKeys[s]);
      if (shapeRecords_[s] == WordTable::kAbsent || candidatesOf(shapeRecords_[s]).second == 0) {
        *error = {TaggerStatus::kFormat, paths[1], std::string("no entry ") + kShapeKeys[s]};
        return false;
      }
    }
    return true;
  }

  static_assert(sizeof(std::uint64_t) + kTagCount * sizeof(Candidate) <= WordTable::kMostPayload,
                "a word's record holds a candidate for every tag");

  // A record's candidates, after its corpus tags.
  std::pair<const Candidate*, std::size_t> candidatesOf(std::uint32_t record) const {
    const Candidate* candidates =
        reinterpret_cast<const Candidate*>(words_.payload<char>(record) + sizeof(std::uint64_t));
    return {candidates, (words_.payloadBytes(record) - sizeof(std::uint64_t)) / sizeof(Candidate)};
  }

  // Letters, apostrophes and hyphens, the first a letter: the words WordNet's parts of
  // speech may be added to (not the shapes, "-cap-" ...).
  static bool isPlainWord(std::string_view word) {
    if (word.empty() || !isAsciiLetter(static_cast<unsigned char>(word[0]))) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
      return isAsciiLetter(static_cast<unsigned char>(c)) || c == '-' || c == '\'';
    });
  }

  std::array<std::array<float, kTagCount>, kTagCount> transitions_;
  std::array<std::array<float, kTagCount>, kTagCount> transitionsTo_;
  std::array<float, kTagCount> prior_{};
  WordTable words_;
  WordTable dottedStems_;  // the words words_ has with a period, without it
  std::array<std::uint32_t, kShapes> shapeRecords_{};
  WordNetParts wordNet_;
  bool hasWordNet_ = false;
};

// ## Results and options

const char* wordClassName(WordClass wordClass) {
  switch (wordClass) {
    case WordClass::kNoun:
      return "noun";
    case WordClass::kVerb:
      return "verb";
    case WordClass::kAdjective:
      return "adj";
    case WordClass::kAdverb:
      return "adv";
    case WordClass::kOther:
      break;
  }
  return "other";
}

TaggerOptions TaggerOptions::fromEnvironment() {
  TaggerOptions options;
  const char* model = std::getenv("QUORLEX_TAGGER_DATA");
  if (model != nullptr && *model != '\0') options.modelDir = model;
  const char* wordNet = std::getenv("WNSEARCHDIR");
  if (wordNet != nullptr && *wordNet != '\0') options.wordNetDir = wordNet;
  return options;
}

std::vector<std::string_view> splitTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  // English has a token in about six bytes: one allocation, mostly.
  tokens.reserve(text.size() / 6 + 1);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t size = text.size();
  std::size_t i = 0;
  auto classAt = [&](std::size_t at, int* length) {
    wchar_t c;
    *length = characterAt(p + at, size - at, &c);
    if (isLetter(c)) return 'w';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
        c == 0xA0) {
      return 's';
    }
    return isApostrophe(c) ? '\'' : 'o';
  };
  while (i < size) {
    int length;
    char kind = classAt(i, &length);
    std::size_t begin = i;
    i += static_cast<std::size_t>(length);
    if (kind == 's') continue;
    if (kind == 'w') {
      // Letters, and an apostrophe where a letter follows it.
      while (i < size && isAsciiLetter(p[i])) ++i;
      while (i < size) {
        char next = classAt(i, &length);
        int after = 0;
        if (next == '\'' && i + length < size && classAt(i + length, &after) == 'w') {
          i += static_cast<std::size_t>(length + after);
        } else if (next == 'w') {
          i += static_cast<std::size_t>(length);
        } else {
          break;
        }
      }
    } else {
      while (i < size) {
        char next = classAt(i, &length);
        if (next == 's' || next == 'w') break;
        i += static_cast<std::size_t>(length);
      }
    }
    tokens.push_back(text.substr(begin, i - begin));
  }
  return tokens;
}

// ## The tagger

Tagger::Tagger(const TaggerOptions& options) {
  auto model = std::make_unique<Model>();
  LoadError failure;
  if (!model->load(options, &failure)) {
    status_ = failure.status;
    error_ = "quorlex: no part-of-speech model: " + failure.path + ": " + failure.reason +
             (failure.status == TaggerStatus::kFormat
                  ? ""
                  : " (install liblingua-en-tagger-perl, or set QUORLEX_TAGGER_DATA to the "
                    "folder of its words.yml)");
    return;
  }
  model_ = std::move(model);
}

Tagger::~Tagger() = default;

const Tagger& Tagger::shared() {
  static const Tagger tagger(TaggerOptions::fromEnvironment());
  return tagger;
}

bool Tagger::hasWordNet() const { return model_ != nullptr && model_->hasWordNet(); }

std::vector<TokenTag> Tagger::tag(const std::vector<std::string_view>& tokens) const {
  std::vector<TokenTag> tags;
  tags.reserve(tokens.size());
  TagStream stream(*this);
  auto take = [&] {
    tags.insert(tags.end(), stream.sentence().begin(), stream.sentence().end());
  };
  for (std::string_view token : tokens) {
    if (stream.add(token)) take();
  }
  if (stream.finish()) take();
  return tags;
}

namespace {

// `lemma` in WordNet's spelling, '_' for ' ', of lemma.size() bytes: in `buffer` when it
// fits (the chooser asks for each synonym it meets), else in `longer`.
char* wordNetSpelling(std::string_view lemma, char (&buffer)[kMaxLookup], std::string* longer) {
  char* key = buffer;
  if (lemma.size() > sizeof buffer) {
    longer->resize(lemma.size());
    key = longer->data();
  }
  for (std::size_t i = 0; i < lemma.size(); ++i) key[i] = lemma[i] == ' ' ? '_' : lemma[i];
  return key;
}

}  // namespace

void Tagger::prefetchCommonestPart(std::string_view lemma) const {
  if (model_ == nullptr) return;
  char buffer[kMaxLookup];
  std::string longer;
  model_->wordNet().prefetchLemma(std::string_view(wordNetSpelling(lemma, buffer, &longer), lemma.size()));
}

WordClass Tagger::commonestPart(std::string_view lemma) const {
  if (model_ == nullptr) return WordClass::kOther;
  char buffer[kMaxLookup];
  std::string longer;
  char* key = wordNetSpelling(lemma, buffer, &longer);
  const std::string_view spelled(key, lemma.size());
  const WordNetParts::Weights* weights = model_->wordNet().lemma(spelled);
  bool capitals = std::any_of(spelled.begin(), spelled.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (weights == nullptr && capitals) {
    for (std::size_t i = 0; i < spelled.size(); ++i) {
      if (key[i] >= 'A' && key[i] <= 'Z') key[i] = static_cast<char>(key[i] + ('a' - 'A'));
    }
    weights = model_->wordNet().lemma(spelled);
  }
  if (weights == nullptr) return WordClass::kOther;
  static const WordClass kClasses[] = {WordClass::kNoun, WordClass::kVerb,
                                       WordClass::kAdjective, WordClass::kAdverb};
  int best = 0;
  for (int part = 1; part < WordNetParts::kParts; ++part) {
    if ((*weights)[part] > (*weights)[best]) best = part;
  }
  return (*weights)[best] > 0 ? kClasses[best] : WordClass::kOther;
}

bool Tagger::seenAs(std::string_view word, std::string_view fine) const {
  if (model_ == nullptr) return false;
  int tag = tagNamed(kPackedPennNames, fine);
  if (tag < 0) return false;
  TagSet tags = model_->corpusTags(word);
  // A word without capitals is its own lower case, and has been looked up as that.
  if (tags == 0 && word.size() <= kMaxLookup) {
    char lower[kMaxLookup];
    bool capitals = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = word[i];
      capitals |= c >= 'A' && c <= 'Z';
      lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    if (capitals) tags = model_->corpusTags(std::string_view(lower, word.size()));
  }
  return (tags >> tag & 1) != 0;
}

// ## The stream

namespace {

// The words of one stream, each with the units it came to: prose repeats its words, so
// that most tokens cost one probe here, not the model's lookups in up to three spellings
// nor the guess for a word it lacks. A word may sit in either slot of its hash's pair,
// and a new word takes the one used less lately: two words of one hash no longer drive
// each other out, and a common word outlives the rare ones passing through its pair.
// The table doubles while half full, up to kMostWords slots (2 MB: enough that prose of
// a large vocabulary, as WordNet's glosses, still finds most of its words here; a larger
// table spills from the core's cache and is slower).
class TokenCache {
 public:
  static constexpr std::size_t kLongestWord = 15;
  static constexpr std::size_t kMostCandidates = 5;
  static constexpr std::size_t kMostWords = 1 << 15;
  static constexpr std::size_t kWays = 2;

  // A word's bytes, padded with zeros, and its length in the last byte; all zeros for
  // none.
  struct Key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    bool empty() const { return high == 0; }
    bool operator==(const Key& other) const { return low == other.low && high == other.high; }
  };

  // What an entry's token is, besides its candidates: bits of Entry::flags.
  static constexpr std::uint8_t kKnown = 1;   // known to the model or to WordNet
  static constexpr std::uint8_t kDotted = 2;  // a word the model has with a period ("Mr.")
  static constexpr std::uint8_t kEnds = 4;    // a mark that ends a sentence

  // One cache line: the token (a word, or a run of marks the model has an entry for) and
  // the candidates of its units (two for a contraction).
  struct alignas(64) Entry {
    Key key;
    std::uint8_t counts[2];
    std::uint8_t flags;
    Candidate candidates[kMostCandidates];
    // When it was last found or kept, by a count of those; 0 for an empty slot. After
    // 2^32 of them the count starts again, which costs no more than a worse choice of
    // the slot to overwrite.
    std::uint32_t used;
  };

  // False when `word` is empty (the key of none) or too long to be kept. Read in loads of
  // fixed size, overlapping where the word is not a multiple of them, never past its end.
  static bool keyOf(std::string_view word, Key* key) {
    std::size_t size = word.size();
    if (size == 0 || size > kLongestWord) return false;
    const char* p = word.data();
    key->high = 0;
    if (size > 8) {
      key->low = loadLittleEndian<8>(p);
      key->high = loadLittleEndian<8>(p + size - 8) >> (8 * (16 - size));
    } else if (size == 8) {
      key->low = loadLittleEndian<8>(p);
    } else if (size >= 4) {
      key->low = loadLittleEndian<4>(p) | loadLittleEndian<4>(p + size - 4) << (8 * (size - 4));
    } else {
      key->low = loadLittleEndian<1>(p) | loadLittleEndian<1>(p + size / 2) << (8 * (size / 2)) |
                 loadLittleEndian<1>(p + size - 1) << (8 * (size - 1));
    }
    key->high |= static_cast<std::uint64_t>(size) << 56;
    return true;
  }

  // The length of the key's word.
  static std::size_t sizeOf(const Key& key) { return static_cast<std::size_t>(key.high >> 56); }

  // True when the key's word is of ASCII letters alone: eight bytes at a time, each
  // letter's high bit set by adding to its lower case what carries it past 'a' and not
  // past 'z' (no sum carries into the next byte).
  static bool isLetters(const Key& key) {
    std::size_t size = sizeOf(key);
    std::uint64_t lowBytes = size >= 8 ? kByteHighBits : kByteHighBits & ((1ull << (8 * size)) - 1);
    std::uint64_t highBytes = size > 8 ? kByteHighBits & ((1ull << (8 * (size - 8))) - 1) : 0;
    return (asciiLetterBits(key.low) & lowBytes) == lowBytes && (asciiLetterBits(key.high) & highBytes) == highBytes;
  }

  // Where a key's slots are, whatever the table's size.
  static std::uint64_t hashOf(const Key& key) {
    std::uint64_t h = (key.low ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
    h ^= key.high * 0x94D049BB133111EBull;
    return h ^ (h >> 29);
  }

  // True for a word of ASCII letters, or a single byte other than those by which a token
  // may end a sentence ('.', '!', '?', a line end): most words and marks, told apart from
  // the rest cheaply.
  static bool endsNoSentence(const Key& key) {
    if (sizeOf(key) == 1) return key.low != '.' && key.low != '!' && key.low != '?' && key.low != '\n';
    return isLetters(key);
  }

  // Starts to load the slots find() reads for a key of `hash`, so that a find soon after
  // waits less. Inlined, or the compiler takes the call for one without effect and drops it.
  [[gnu::always_inline]] void prefetch(std::uint64_t hash) const {
    if (slots_.empty()) return;
    const Entry* pair = &slots_[pairIndex(hash)];
    __builtin_prefetch(pair, 1);
    __builtin_prefetch(pair + 1, 1);
  }

  // `key`'s entry, whose hashOf() is `hash`; null when the table lacks it.
  const Entry* find(const Key& key, std::uint64_t hash) {
    if (slots_.empty()) return nullptr;
    Entry* pair = &slots_[pairIndex(hash)];
    for (std::size_t way = 0; way < kWays; ++way) {
      if (pair[way].key == key) {
        pair[way].used = ++clock_;
        return &pair[way];
      }
    }
    return nullptr;
  }

  // Keeps `candidates`, the first `counts[0]` of them the word's and the next counts[1]
  // its second unit's, when they fit.
  void insert(const Key& key, const Candidate* candidates, const std::size_t counts[2],
              std::uint8_t flags) {
    if (counts[0] + counts[1] > kMostCandidates) return;
    if (used_ * 2 >= slots_.size() && slots_.size() < kMostWords) grow();
    Entry& entry = slotFor(key);
    if (entry.key.empty()) ++used_;
    entry.key = key;
    entry.counts[0] = static_cast<std::uint8_t>(counts[0]);
    entry.counts[1] = static_cast<std::uint8_t>(counts[1]);
    entry.flags = flags;
    std::copy_n(candidates, counts[0] + counts[1], entry.candidates);
    entry.used = ++clock_;
  }

 private:
  std::size_t pairIndex(std::uint64_t hash) const {
    return (static_cast<std::size_t>(hash) & (slots_.size() / kWays - 1)) * kWays;
  }

  // The slot a new word takes: an empty one of its pair, else the one used less lately.
  Entry& slotFor(const Key& key) {
    Entry* pair = &slots_[pairIndex(hashOf(key))];
    return *std::min_element(pair, pair + kWays,
                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
  }

  void grow() {
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(256, old.size() * 2), Entry{});
    used_ = 0;
    for (const Entry& entry : old) {
      if (entry.key.empty()) continue;
      Entry& slot = slotFor(entry.key);
      if (slot.key.empty()) ++used_;
      slot = entry;
    }
  }

  std::vector<Entry> slots_;
  std::size_t used_ = 0;
  std::uint32_t clock_ = 0;
};
static_assert(sizeof(TokenCache::Entry) == 64, "a slot is one cache line");

}  // namespace

class TagStream::Decoder {
 public:
  explicit Decoder(const Tagger::Model& model)
      : model_(model), candidates_(new Candidate[kMostCandidates]) {}

  // Adds a token; true when it ends a sentence.
  //
  // A token that can end no sentence but at the length limit (most words and marks)
  // waits among the next few while its cache slot is loaded: most of a token's time was
  // the wait for that slot. Any other token takes the waiting ones first, in order, and
  // so does the token that reaches the limit.
  bool add(std::string_view token) {
    TokenCache::Key key;
    bool keep = TokenCache::keyOf(token, &key);
    if (!keep) {
      while (waitingCount_ > 0) addWaiting();
      return addNow(token, nullptr, 0);
    }
    std::uint64_t hash = TokenCache::hashOf(key);
    if (tokenCount_ + waitingCount_ + 1 < kMaxSentenceTokens && TokenCache::endsNoSentence(key)) {
      words_.prefetch(hash);
      if (waitingCount_ == kMostWaiting) addWaiting();
      waiting_[(waitingFirst_ + waitingCount_++) % kMostWaiting] = {key, hash};
      return false;
    }
    while (waitingCount_ > 0) addWaiting();
    return addNow(token, &key, hash);
  }

  bool pending() const { return tokenCount_ + waitingCount_ > 0; }

  // Tags the tokens added since the last sentence into `tags`, and starts the next.
  void decode(std::vector<TokenTag>* tags) {
    while (waitingCount_ > 0) addWaiting();
    decodeAdded(tags);
  }

 private:
  // A token add() keeps waiting, by its key and the key's hash: a key holds its token's
  // bytes, and the caller's may not outlive the call.
  struct Waiting {
    TokenCache::Key key;
    std::uint64_t hash;
  };
  static constexpr std::size_t kMostWaiting = 16;

  void addWaiting() {
    const Waiting waiting = waiting_[waitingFirst_];
    waitingFirst_ = (waitingFirst_ + 1) % kMostWaiting;
    --waitingCount_;
    char bytes[sizeof waiting.key];
    storeLittleEndian(bytes, waiting.key.low);
    storeLittleEndian(bytes + 8, waiting.key.high);
    addNow(std::string_view(bytes, TokenCache::sizeOf(waiting.key)), &waiting.key, waiting.hash);
  }

  // Adds a token now; `key` is its key (null when it is too long to be kept), `hash` the
  // key's hash.
  bool addNow(std::string_view token, const TokenCache::Key* key, std::uint64_t hash) {
    TokenInfo& info = tokens_[tokenCount_++];
    info = TokenInfo{};
    // A token the cache holds, the commonest case, costs a probe and a copy. Any token
    // is looked for, its characters unread: the cache holds nothing else its key could
    // be. A period after a word the model has with one may join it instead ("Mr."): it
    // is read anew.
    const TokenCache::Entry* cached = key != nullptr ? words_.find(*key, hash) : nullptr;
    if (cached != nullptr && (cached->flags & TokenCache::kEnds) != 0 && !previousWord_.empty()) {
      cached = nullptr;
    }
    bool ends = false;
    if (cached != nullptr) {
      addCached(*cached, &info);
      followWord(token, (cached->flags & TokenCache::kDotted) != 0);
      ends = (cached->flags & TokenCache::kEnds) != 0;
    } else {
      ends = addUncached(token, key, &info);
    }
    cut_ = !ends && tokenCount_ == kMaxSentenceTokens;
    return ends || cut_;
  }

  // decode(), once no token waits.
  void decodeAdded(std::vector<TokenTag>* tags) {
    // Each tag written once: a token of white space alone has none, and is sure of it.
    tags->resize(tokenCount_);
    if (unitCount_ > 0) runLattice();
    for (std::size_t t = 0; t < tokenCount_; ++t) {
      const TokenInfo& info = tokens_[t];
      TokenTag& out = (*tags)[t];
      if (info.head == kNoUnit) {
        out = TokenTag{"", WordClass::kOther, 1.0f, false};
        continue;
      }
      Tag tag = candidates_[units_[info.head].begin + best_[info.head]].tag;
      out.fine = kTags[tag].penn;
      out.wordClass = kTags[tag].wordClass;
      out.confidence = classPosterior(info.head, out.wordClass);
      out.unsure = !info.known || out.confidence < kSureFrom;
    }
    if (unitCount_ > 0) {
      std::size_t last = unitCount_ - 1;
      start_ = cut_ ? candidates_[units_[last].begin + best_[last]].tag : kSentenceEnd;
    }
    unitCount_ = 0;
    tokenCount_ = 0;
    candidateCount_ = 0;
    previousWord_.clear();
    cut_ = false;
  }

  static constexpr std::uint32_t kNoUnit = UINT32_MAX;
  // A unit has a candidate for each tag at most, and a token two units at most (a
  // contraction's parts; a number and its mark); a cached word's copy may write a few
  // past its candidates.
  static constexpr std::size_t kMostCandidates =
      2 * kMaxSentenceTokens * kTagCount + TokenCache::kMostCandidates;

  // A unit's candidates are candidates_[begin, begin + count), and its cells of the
  // lattice the same range of viterbi_, forward_, backward_ and back_: the units' ranges
  // follow each other.
  struct Unit {
    std::uint32_t begin;
    std::uint32_t count;
  };
  struct TokenInfo {
    std::uint32_t head = kNoUnit;  // the unit whose tag is the token's
    bool known = true;           // known to the model or to WordNet
  };

  void addUnit(std::pair<const Candidate*, std::size_t> candidates) {
    addUnit(candidates.first, candidates.second);
  }
  void addUnit(const Candidate* candidates, std::size_t count) {
    units_[unitCount_++] = {static_cast<std::uint32_t>(candidateCount_), static_cast<std::uint32_t>(count)};
    std::copy_n(candidates, count, &candidates_[candidateCount_]);
    candidateCount_ += count;
  }

  void addCached(const TokenCache::Entry& cached, TokenInfo* info) {
    info->head = static_cast<std::uint32_t>(unitCount_);
    info->known = (cached.flags & TokenCache::kKnown) != 0;
    // The entry's room copied whole: a copy of fixed size, in a few moves.
    std::uint32_t begin = static_cast<std::uint32_t>(candidateCount_);
    // memcpy, not copy_n: the compiler cannot tell the two apart and would call memmove.
    std::memcpy(&candidates_[begin], cached.candidates, sizeof cached.candidates);
    units_[unitCount_++] = {begin, cached.counts[0]};
    if (cached.counts[1] > 0) units_[unitCount_++] = {begin + cached.counts[0], cached.counts[1]};
    candidateCount_ += cached.counts[0] + cached.counts[1];
  }

  // After a word: kept only where a period may join it, as the rarest case.
  void followWord(std::string_view word, bool dotted) {
    if (dotted) {
      previousWord_.assign(word);
    } else {
      previousWord_.clear();
    }
  }

  // A token add() did not find in the cache: `key` is its key (null when too long to be
  // kept). Kept out of line: inlined, its registers and frame were paid by every token
  // add() finds cached.
  [[gnu::noinline]] bool addUncached(std::string_view token, const TokenCache::Key* key,
                                     TokenInfo* info) {
    const auto* p = reinterpret_cast<const unsigned char*>(token.data());
    bool asciiLetters = key != nullptr && TokenCache::isLetters(*key);
    bool hasLetter = asciiLetters;
    bool hasDigit = false;
    bool blank = !hasLetter;
    bool ends = false;
    int lineEnds = 0;
    if (key == nullptr) {
      std::size_t letters = 0;
      while (letters < token.size() && isAsciiLetter(p[letters])) ++letters;
      if (letters == token.size() && letters > 0) {
        asciiLetters = true;
        hasLetter = true;
        blank = false;
      }
    }
    for (std::size_t i = hasLetter ? token.size() : 0; i < token.size();) {
      wchar_t c;
      int length = characterAt(p + i, token.size() - i, &c);
      if (isLetter(c)) {
        hasLetter = true;
      } else if (isDigit(p[i])) {
        hasDigit = true;
      } else if (c == '!' || c == '?' ||
                 (c == '.' && (i + 1 == token.size() || !isDigit(p[i + 1])))) {
        ends = true;
      } else if (c == '\n') {
        ++lineEnds;
      }
      if (c > ' ' && c != 0xA0) blank = false;
      i += static_cast<std::size_t>(length);
    }
    if (!hasLetter) {
      if (blank) {
        previousWord_.clear();
        return lineEnds >= 2;
      }
      // Kept only when the marks' tags are their own entry's, the same wherever they
      // stand; and never where a period may have joined the word before.
      bool own = false;
      bool keep = key != nullptr && previousWord_.empty();
      ends = addMarks(token, hasDigit, ends, info, &own);
      if (keep && own) {
        std::size_t counts[2] = {units_[info->head].count, 0};
        words_.insert(*key, &candidates_[units_[info->head].begin], counts,
                      TokenCache::kKnown | (ends ? TokenCache::kEnds : 0));
      }
      previousWord_.clear();
      return ends;
    }
    addWord(token, asciiLetters, info);
    bool dotted =
        info->head + 1 == unitCount_ && token.size() < kMaxLookup && model_.hasDotted(token);
    if (key != nullptr) {
      std::size_t counts[2] = {units_[info->head].count,
                               info->head + 1 < unitCount_ ? units_[unitCount_ - 1].count : 0};
      std::uint8_t flags =
          (info->known ? TokenCache::kKnown : 0) | (dotted ? TokenCache::kDotted : 0);
      words_.insert(*key, &candidates_[units_[info->head].begin], counts, flags);
    }
    followWord(token, dotted);
    return false;
  }

  // A word, with a contraction's second part ("n't", "'s", "'ll" ...) as a unit of its
  // own, as the corpus has it. `lettersOnly` when `word` is known to be of ASCII letters
  // alone, and so no contraction.
  void addWord(std::string_view word, bool lettersOnly, TokenInfo* info) {
    info->head = static_cast<std::uint32_t>(unitCount_);
    bool apostrophe = !lettersOnly && (word.find('\'') != std::string_view::npos ||
                                       word.find("\xE2\x80\x99") != std::string_view::npos);
    if (!apostrophe || word.size() > kMaxLookup) {
      info->known = addLookup(word);
      return;
    }
    std::string plain(word);
    for (std::size_t at; (at = plain.find("\xE2\x80\x99")) != std::string::npos;) {
      plain.replace(at, 3, "'");
    }
    std::string lower = lowerAscii(plain);
    static const char* const kClitics[] = {"n't", "'s", "'re", "'ve", "'ll", "'d", "'m"};
    for (const char* clitic : kClitics) {
      std::string_view ending(clitic);
      if (lower.size() > ending.size() && endsWith(lower, ending)) {
        info->known = addLookup(std::string_view(plain).substr(0, plain.size() - ending.size()));
        addLookup(ending);
        return;
      }
    }
    info->known = addLookup(plain);
  }

  // Looks `word` up as given, with a small first letter, in small letters, in WordNet,
  // and by its shape at last; true when the model or WordNet knows it.
  bool addLookup(std::string_view word) {
    auto found = model_.lookup(word);
    if (found.second == 0 && word.size() <= kMaxLookup) found = lookupLowered(word);
    if (found.second > 0) {
      addUnit(found);
      return true;
    }
    if (word.size() > kMaxLookup) {
      addUnit(model_.shape(shapeOf(word)));
      return false;
    }
    bool known = guess(word, &guessed_);
    addUnit(guessed_.data(), guessed_.size());
    return known;
  }

  // The tags of a word the model lacks (lowered_ in small letters): WordNet's parts of
  // speech, and its shape's for the rest; true when WordNet has it.
  bool guess(std::string_view word, std::vector<Candidate>* candidates) const {
    auto shape = model_.shape(shapeOf(word));
    std::array<float, kTagCount> weights{};
    float total = model_.wordNet().tagWeights(lowered_, &weights);
    candidates->clear();
    if (total == 0) {
      candidates->assign(shape.first, shape.first + shape.second);
      return false;
    }
    float share = kWordNetShare / total;
    forEachTag(kWordNetTags, [&](Tag t) { weights[t] *= share; });
    model_.appendCandidates(weights, 1.0f, kWordNetTags, candidates);
    for (std::size_t i = 0; i < shape.second; ++i) {
      const Candidate& s = shape.first[i];
      auto same = std::find_if(candidates->begin(), candidates->end(),
                               [&](const Candidate& c) { return c.tag == s.tag; });
      float emission = (1 - kWordNetShare) * s.emission;
      if (same != candidates->end()) {
        same->emission += emission;
      } else {
        candidates->push_back({s.tag, emission});
      }
    }
    return true;
  }

  // `word` with a small first letter, then in small letters (ASCII's), the model's entry
  // of the first it has; lowered_ is then `word` in small letters. Most words the model
  // lacks have no capital: lowered_ is then `word` itself, not a copy.
  std::pair<const Candidate*, std::size_t> lookupLowered(std::string_view word) {
    lowered_ = word;
    if (std::none_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      return {nullptr, 0};
    }
    lowerLetters_.assign(word);
    lowered_ = lowerLetters_;
    std::pair<const Candidate*, std::size_t> found{nullptr, 0};
    if (lowerLetters_[0] >= 'A' && lowerLetters_[0] <= 'Z') {
      lowerLetters_[0] = static_cast<char>(lowerLetters_[0] + ('a' - 'A'));
      found = model_.lookup(lowered_);
      if (found.second > 0) return found;
    }
    bool changed = false;
    for (char& c : lowerLetters_) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c + ('a' - 'A'));
        changed = true;
      }
    }
    return changed ? model_.lookup(lowered_) : found;
  }

  // A run of marks and digits: a number, and the mark that tells most.
  // `own` is set when the tags are those of the marks' own entry in the model.
  bool addMarks(std::string_view marks, bool hasDigit, bool ends, TokenInfo* info, bool* own) {
    if (hasDigit) {
      info->head = static_cast<std::uint32_t>(unitCount_);
      addUnit(model_.shape(Tagger::Model::kNumber));
    }
    std::string_view trimmed = marks;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.remove_suffix(1);
    if (trimmed.empty() || (hasDigit && !ends)) return ends;
    if (trimmed == "." && !previousWord_.empty()) {
      // "Mr." is one word of the model: its period ends no sentence.
      previousWord_ += '.';
      auto found = model_.lookup(previousWord_);
      if (found.second > 0) {
        candidateCount_ = units_[--unitCount_].begin;
        addUnit(found);
        return false;
      }
    }
    if (info->head == kNoUnit) info->head = static_cast<std::uint32_t>(unitCount_);
    auto found = model_.lookup(trimmed);
    if (found.second > 0 && !hasDigit) {
      addUnit(found);
      *own = true;
      return ends && trimmed != "...";
    }
    if (ends) {
      addUnit(model_.lookup("."));
      return true;
    }
    addUnit(markOf(trimmed));
    return false;
  }

  // The tag of a run of marks the model has no entry for, by its first character.
  std::pair<const Candidate*, std::size_t> markOf(std::string_view marks) {
    wchar_t c;
    characterAt(reinterpret_cast<const unsigned char*>(marks.data()), marks.size(), &c);
    const char* key = nullptr;
    switch (c) {
      case '(': case '[': case '{':
        return model_.shape(Tagger::Model::kLeftBracket);
      case ')': case ']': case '}':
        return model_.shape(Tagger::Model::kRightBracket);
      case '"':
        key = quoteOpen_ ? "''" : "``";
        quoteOpen_ = !quoteOpen_;
        break;
      case 0x201C: case 0x2018: case 0xAB:
        key = "``";
        break;
      case 0x201D: case 0x2019: case 0xBB:
        key = "''";
        break;
      case ',': case 0x3001: case 0xFF0C:
        key = ",";
        break;
      case ';': case ':': case '-': case 0x2013: case 0x2014: case 0x2026:
        key = ":";
        break;
      default:
        break;
    }
    auto found = key == nullptr ? std::pair<const Candidate*, std::size_t>{nullptr, 0}
                                : model_.lookup(key);
    return found.second > 0 ? found : model_.shape(Tagger::Model::kSymbol);
  }

  // The shape of a word neither the model nor WordNet has.
  Tagger::Model::Shape shapeOf(std::string_view word) const {
    using Model = Tagger::Model;
    const auto* p = reinterpret_cast<const unsigned char*>(word.data());
    if (isDigit(p[0])) return Model::kOrdinal;
    std::size_t hyphen = word.find('-');
    if (hyphen != std::string_view::npos && hyphen > 0 && hyphen + 1 < word.size()) {
      std::string_view last = word.substr(word.rfind('-') + 1);
      auto found = model_.lookup(last);
      bool adjective = std::any_of(found.first, found.first + found.second,
                                   [](const Candidate& c) { return c.tag == kJJ; });
      return adjective ? Model::kHyphenatedAdjective : Model::kHyphenated;
    }
    wchar_t first;
    characterAt(p, word.size(), &first);
    if (isUpper(first)) {
      bool allCapitals = std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || c == '.';
      });
      return allCapitals && word.size() > 1 ? Model::kAbbreviation : Model::kCapitalised;
    }
    if (endsWith(word, "ing")) return Model::kIng;
    if (endsWith(word, "s")) return Model::kPlural;
    if (endsWith(word, "tion")) return Model::kTion;
    if (endsWith(word, "ly")) return Model::kLy;
    if (endsWith(word, "ed")) return Model::kEd;
    return Model::kUnknownShape;
  }

  // Viterbi for the best tags, forward-backward for the posteriors, each position scaled
  // to keep the numbers in range. Scaled, a lone candidate's values are 1 whatever they
  // were, and so are a constant factor's on a position's values: most positions, of one
  // candidate or after one, cost a row of transitions or nothing.
  void runLattice() {
    std::size_t n = unitCount_;
    std::size_t cells = candidateCount_;
    viterbi_.resize(cells);
    back_.resize(cells);
    forward_.resize(cells);
    backward_.resize(cells);
    best_.resize(n);
    // Read through these alone: a store through a byte pointer (back, best) may change
    // anything for the compiler, which would load each member again after it.
    const Tagger::Model& model = model_;
    const Unit* units = units_.data();
    const Candidate* candidates = candidates_.get();
    float* viterbi = viterbi_.data();
    float* forward = forward_.data();
    float* backward = backward_.data();
    std::uint8_t* backs = back_.data();
    std::uint8_t* best = best_.data();
    for (std::size_t i = 0; i < n; ++i) {
      const Unit unit = units[i];
      const Candidate* here = &candidates[unit.begin];
      float* v = &viterbi[unit.begin];
      float* f = &forward[unit.begin];
      std::uint8_t* back = &backs[unit.begin];
      const Unit previous = i == 0 ? Unit{0, 0} : units[i - 1];
      if (unit.count == 1) {
        std::uint8_t from = 0;
        if (previous.count > 1) {
          const Candidate* before = &candidates[previous.begin];
          const float* pv = &viterbi[previous.begin];
          const float* column = model.transitionsTo(here[0].tag);
          float most = 0;
          for (std::size_t j = 0; j < previous.count; ++j) {
            float score = pv[j] * column[before[j].tag];
            if (score > most) {
              most = score;
              from = static_cast<std::uint8_t>(j);
            }
          }
        }
        v[0] = f[0] = 1;
        back[0] = from;
        continue;
      }
      if (previous.count <= 1) {
        const float* row =
            model.transitionsFrom(i == 0 ? start_ : candidates[previous.begin].tag);
        float sum = 0;
        for (std::size_t k = 0; k < unit.count; ++k) {
          f[k] = row[here[k].tag] * here[k].emission;
          back[k] = 0;
          sum += f[k];
        }
        scale(f, unit.count, sum, v);
        continue;
      }
      const Candidate* before = &candidates[previous.begin];
      const float* pv = &viterbi[previous.begin];
      const float* pf = &forward[previous.begin];
      float most = 0;
      float sum = 0;
      for (std::size_t k = 0; k < unit.count; ++k) {
        const float* column = model.transitionsTo(here[k].tag);
        float top = 0;
        std::uint8_t from = 0;
        float reach = 0;
        for (std::size_t j = 0; j < previous.count; ++j) {
          float t = column[before[j].tag];
          float score = pv[j] * t;
          if (score > top) {
            top = score;
            from = static_cast<std::uint8_t>(j);
          }
          reach += pf[j] * t;
        }
        v[k] = top * here[k].emission;
        f[k] = reach * here[k].emission;
        back[k] = from;
        most = std::max(most, v[k]);
        sum += f[k];
      }
      scale(v, unit.count, most);
      scale(f, unit.count, sum);
    }
    std::fill_n(&backward[units[n - 1].begin], units[n - 1].count, 1.0f);
    std::array<float, kTagCount> ahead;
    for (std::size_t i = n - 1; i-- > 0;) {
      const Unit unit = units[i];
      const Unit next = units[i + 1];
      const Candidate* here = &candidates[unit.begin];
      const Candidate* after = &candidates[next.begin];
      float* b = &backward[unit.begin];
      if (unit.count == 1) {
        b[0] = 1;
        continue;
      }
      float sum = 0;
      if (next.count == 1) {
        const float* column = model.transitionsTo(after[0].tag);
        for (std::size_t j = 0; j < unit.count; ++j) {
          b[j] = column[here[j].tag];
          sum += b[j];
        }
      } else {
        const float* nb = &backward[next.begin];
        for (std::size_t k = 0; k < next.count; ++k) ahead[k] = after[k].emission * nb[k];
        for (std::size_t j = 0; j < unit.count; ++j) {
          const float* row = model.transitionsFrom(here[j].tag);
          float total = 0;
          for (std::size_t k = 0; k < next.count; ++k) total += row[after[k].tag] * ahead[k];
          b[j] = total;
          sum += total;
        }
      }
      scale(b, unit.count, sum);
    }
    const float* last = &viterbi[units[n - 1].begin];
    best[n - 1] = static_cast<std::uint8_t>(
        std::max_element(last, last + units[n - 1].count) - last);
    for (std::size_t i = n - 1; i > 0; --i) best[i - 1] = backs[units[i].begin + best[i]];
  }

  // `values` divided by `by`, and copied to `copy` where given: in one loop, which the
  // compiler does not make a call of memmove as it does a loop that copies alone.
  static void scale(float* values, std::size_t count, float by, float* copy = nullptr) {
    float times = by > 0 ? 1 / by : 0;
    for (std::size_t k = 0; k < count; ++k) {
      // Nothing reaches this position: every tag as likely, so that the rest still counts.
      values[k] = by > 0 ? values[k] * times : 1.0f;
      if (copy != nullptr) copy[k] = values[k];
    }
  }

  float classPosterior(std::size_t i, WordClass wordClass) const {
    const Unit& unit = units_[i];
    if (unit.count == 1) return 1;
    const float* f = &forward_[unit.begin];
    const float* b = &backward_[unit.begin];
    float all = 0;
    float mine = 0;
    for (std::size_t k = 0; k < unit.count; ++k) {
      float p = f[k] * b[k];
      all += p;
      if (kTags[candidates_[unit.begin + k].tag].wordClass == wordClass) mine += p;
    }
    return all > 0 ? mine / all : 0.0f;
  }

  const Tagger::Model& model_;
  Tag start_ = kSentenceEnd;
  bool quoteOpen_ = false;
  bool cut_ = false;  // the sentence at hand was cut for its length
  std::string previousWord_;  // the last token, when a word a period may join
  std::string_view lowered_;   // the word lookupLowered() was last given, in small letters
  std::string lowerLetters_;  // its letters, when it had capitals
  TokenCache words_;
  std::array<Waiting, kMostWaiting> waiting_;
  std::size_t waitingFirst_ = 0;
  std::size_t waitingCount_ = 0;
  std::vector<Candidate> guessed_;  // the candidates of the word guess() was last given
  // A sentence's tokens and their units, in room for the most it may have: a token has
  // two units at most.
  std::array<Unit, 2 * kMaxSentenceTokens> units_;
  std::size_t unitCount_ = 0;
  std::array<TokenInfo, kMaxSentenceTokens> tokens_;
  std::size_t tokenCount_ = 0;
  // The units' candidates, one after another: room for the most a sentence may have, so
  // that a unit's are copied in without a look at the room left, and a word the cache
  // holds in a copy of its entry's whole room.
  std::unique_ptr<Candidate[]> candidates_;
  std::size_t candidateCount_ = 0;
  std::vector<float> viterbi_;
  std::vector<std::uint8_t> back_;
  std::vector<float> forward_;
  std::vector<float> backward_;
  std::vector<std::uint8_t> best_;
};

TagStream::TagStream(const Tagger& tagger)
    : decoder_(tagger.model_ == nullptr ? nullptr : std::make_unique<Decoder>(*tagger.model_)) {}

TagStream::~TagStream() = default;

bool TagStream::add(std::string_view token) {
  if (decoder_ == nullptr) {
    tags_.assign(1, TokenTag{});
    return true;
  }
  if (!decoder_->add(token)) return false;
  decoder_->decode(&tags_);
  return true;
}

bool TagStream::finish() {
  if (decoder_ == nullptr || !decoder_->pending()) return false;
  decoder_->decode(&tags_);
  return true;
}

}  // namespace quorlex
