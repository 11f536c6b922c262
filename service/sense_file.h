// The senses file: what each meaning of a thesaurus means, beside the pair as
// PREFIX.senses (`quorlex wordnet` writes one for the English thesaurus). Thesaurus
// reads it entry by entry with positioned reads, as the data file is read; opening it
// holds the blocks' offsets (4 bytes an entry) and the briefs section in memory, so that
// a choice of meaning (briefs()) reads nothing.
//
// The format (UTF-8 but for the briefs' records, LF line ends):
//
//   # quorlex senses 2
//   entries N data BYTES words HASH briefs SIZE
//   USAGE                        the briefs section, SIZE bytes: each distinct USAGE once,
//   (an empty line)              in the order of first use, then the records, N of them
//   RECORDS                      in the index's order
//   OFFSET                       N lines of ten digits: entry i's block, from the file's start
//   WORD<TAB>TOTAL<TAB>M         a block per index entry, in the index's order
//   COUNT<TAB>USAGE<TAB>DEFINITION[<TAB>EXAMPLE]...   M lines, one per meaning line of WORD
//
// N is the index's number of entries, BYTES the data file's size and HASH (16 hex
// digits) the FNV-1a hash of the index's words in order, each followed by LF: a senses
// file made for another pair is refused. TOTAL is the word's tag count (every sense of
// it in WordNet's sense-tagged corpus), COUNT the meaning's; USAGE its usage labels
// ("slang", "trade name") separated by '|', empty for none. No text holds a TAB or an LF.
// An entry's record is its size in bytes after this number, then for each meaning line
// COUNT * 2 + (1 if USAGE is not empty) and, if it is not, USAGE's place in the
// section's list (from 0); each number a varint: seven bits a byte, the lowest first,
// the high bit on every byte but the last. A file of 4 GiB or more is refused.
#ifndef QUORLEX_SERVICE_SENSE_FILE_H_
#define QUORLEX_SERVICE_SENSE_FILE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorlex {

// What one meaning line means.
struct SenseText {
  std::uint32_t count = 0;
  std::string definition;
  std::vector<std::string> examples;
  std::vector<std::string> usage;
};

// What a choice of meaning needs of one meaning line: how common it is and its register.
struct SenseBrief {
  std::uint32_t count = 0;
  std::string_view usage;  // the USAGE field: its labels separated by '|'
};

// The senses of one entry, a SenseText for each of its meaning lines in the data file's order.
struct SenseEntry {
  std::string word;  // as the index has it
  std::uint64_t total = 0;
  std::vector<SenseText> senses;
};

// FNV-1a over each word followed by LF: the HASH of the format above.
class WordsHash {
 public:
  void add(std::string_view word);
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Builds a senses file from its entries, added in the index's order.
class SenseFileWriter {
 public:
  // Tabs and line ends in its texts become spaces, '|' in a usage label a '/'.
  void add(const SenseEntry& entry);
  // The file's text, for a data file of `dataSize` bytes.
  std::string text(std::uint64_t dataSize) const;

 private:
  std::vector<std::uint64_t> offsets_;  // each block's, from the first block's start
  std::string blocks_;
  std::unordered_map<std::string, std::size_t> usagePlaces_;  // each USAGE's place in usageLines_
  std::string usageLines_;  // the distinct USAGE texts, a line each
  std::string records_;     // the briefs section's records
  WordsHash hash_;
};

class SenseFile {
 public:
  // The index's words, by place.
  using WordAt = std::function<const char*(std::size_t)>;

  // Opens `path` for a pair whose index has `entryCount` words, `wordAt(i)` each, and
  // whose data file has `dataSize` bytes, and checks its header and its offsets. Throws
  // ThesaurusError: kNotFound, kPermission or kSystem when it cannot be read, kFormat
  // when it is no senses file, is damaged, or was made for another pair.
  SenseFile(const std::string& path, std::size_t entryCount, const WordAt& wordAt, std::uint64_t dataSize);
  ~SenseFile();

  // Not copyable (it owns the open file); movable.
  SenseFile(const SenseFile&) = delete;
  SenseFile& operator=(const SenseFile&) = delete;
  SenseFile(SenseFile&& other) noexcept;
  SenseFile& operator=(SenseFile&& other) noexcept;

  // The senses of entry `i`, whose word is `word` (as the index has it). False, with
  // `*entry` left empty, when its block cannot be read, is damaged or names another word.
  // Safe to call from several threads at once.
  bool read(std::size_t i, std::string_view word, SenseEntry* entry) const;
  // The COUNT and USAGE of each of entry `i`'s meaning lines, for a reader that needs no
  // definitions, from memory: false and empty when there is no entry i. Each USAGE is
  // valid while the file is open. Safe to call from several threads at once.
  bool briefs(std::size_t i, std::vector<SenseBrief>* briefs) const;
  // Entry `i`'s TOTAL, read from its block's first line alone (completions rank many
  // entries by it); 0 when that line cannot be read, is damaged or names another word.
  // Safe to call from several threads at once.
  std::uint64_t total(std::size_t i, std::string_view word) const;

  const std::string& path() const { return path_; }

 private:
  bool readAt(std::uint64_t offset, std::size_t size, std::string* text) const;
  // Reads up to `size` bytes at `offset` into `out`, `*done` of them (fewer where the
  // file ends); false on a read error.
  bool readInto(std::uint64_t offset, std::size_t size, char* out, std::size_t* done) const;
  // Entry i's block, [*start, *end) in the file; false when there is no entry i.
  bool blockOf(std::size_t i, std::uint64_t* start, std::uint64_t* end) const;
  // Most blocks fit in `small`, so that reading one asks nothing of the heap.
  struct BlockBuffer {
    char small[4096];
    std::string large;
  };
  // Entry i's block, read into `*buffer` and viewed by `*block`; false when there is no
  // entry i or it cannot be read whole.
  bool readBlock(std::size_t i, BlockBuffer* buffer, std::string_view* block) const;

  // Reads the briefs section, `size` bytes at `offset`, into usages_, briefStarts_ and
  // records_, checking each record; throws kFormat when it is damaged.
  void readBriefs(std::uint64_t offset, std::uint64_t size, std::size_t entryCount);

  std::string path_;
  int fd_ = -1;
  std::vector<std::uint32_t> blockStarts_;  // entry i's block from the file's start, checked in order
  std::uint64_t fileSize_ = 0;
  std::vector<std::string> usages_;  // the distinct USAGE texts, by place
  std::string records_;  // the briefs section, its records checked
  // Where in records_ the record of every kEntriesPerStart-th entry starts, from entry 0.
  std::vector<std::uint32_t> briefStarts_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_SENSE_FILE_H_
