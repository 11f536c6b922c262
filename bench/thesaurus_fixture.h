// The thesaurus and the inputs every benchmark shares, made once per run.
//
// The thesaurus is the pair PREFIX.idx / PREFIX.dat, PREFIX taken from the environment
// variable QUORLEX_BENCH_THESAURUS, else the English thesaurus the build generates. When
// that pair does not exist, a stand-in is written instead: WordNet's lemmas are its words,
// so that its index is much like the real one, and its entries are synthetic and larger
// (five meanings of six synonyms on average, where the real one has fewer than two of
// four). Its description says so, so that no figure is mistaken for one of the real
// thesaurus. The stand-in and the texts live in a temporary folder removed at exit.
#ifndef QUORLEX_BENCH_THESAURUS_FIXTURE_H_
#define QUORLEX_BENCH_THESAURUS_FIXTURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/wordvane.h"
#include "runtime/string.h"

namespace quorlex {
namespace bench {

// Words are drawn from the index with this seed, and the generated text too.
constexpr std::uint64_t kSeed = 20240607;

// Number of words drawn for the lookups; a power of two, so a counter masks into it.
constexpr std::size_t kSampleWords = 4096;

struct IndexEntry {
  std::string word;
  std::uint32_t offset;
};

struct TextFile {
  std::string path;
  std::uint64_t bytes = 0;
};

class Fixture {
 public:
  // The one fixture of the run, made on the first call.
  static const Fixture& get();

  // Not copyable: it owns the temporary folder.
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  ~Fixture();

  // Empty when the thesaurus is usable; otherwise why not, for SkipWithError.
  const std::string& error() const { return error_; }
  // Where the thesaurus comes from and how large it is, for a benchmark's label.
  const std::string& description() const { return description_; }

  const std::string& idxPath() const { return idxPath_; }
  const std::string& datPath() const { return datPath_; }
  // The thesaurus, opened on the first call, which every lookup benchmark shares,
  // threads included.
  const Wordvane& wordvane() const;
  std::uint64_t idxBytes() const { return idxBytes_; }
  std::uint64_t datBytes() const { return datBytes_; }

  // The index's entries in file order, as the index file gives them.
  const std::vector<IndexEntry>& entries() const { return entries_; }
  // kSampleWords words drawn from the index with kSeed, as bytes and as runtime strings.
  const std::vector<std::string>& sample() const { return sample_; }
  const std::vector<String>& wideSample() const { return wideSample_; }
  // Three files of about 8 MiB of text. The English one is prose: the glosses of the
  // WordNet database. The other two are index words in sentences with common punctuation:
  // in the Zipf one word frequencies fall with rank (over the index words in a random
  // order, so rare phrases come far more often than in prose); in the uniform one every
  // index word is as likely as any other.
  const TextFile& englishText() const { return englishText_; }
  // Novels and tales: Mark Twain's Huckleberry Finn and Poe's collected works (public
  // domain), which Debian's liblingua-stem-perl, a dependency of the tagger's package,
  // ships as examples, in UTF-8. Its path is empty, and novelsError() says why, where
  // they are not installed.
  const TextFile& novelsText() const { return novelsText_; }
  const std::string& novelsError() const { return novelsError_; }
  const TextFile& zipfText() const { return zipfText_; }
  const TextFile& uniformText() const { return uniformText_; }

 private:
  Fixture();

  std::string error_;
  std::string description_;
  std::string tempDir_;
  std::string idxPath_;
  std::string datPath_;
  std::uint64_t idxBytes_ = 0;
  std::uint64_t datBytes_ = 0;
  std::vector<IndexEntry> entries_;
  std::vector<std::string> sample_;
  std::vector<String> wideSample_;
  TextFile englishText_;
  TextFile novelsText_;
  std::string novelsError_;
  TextFile zipfText_;
  TextFile uniformText_;
};

// The process's resident pages and the C heap's bytes in use, for the memory an open
// object holds: the difference across its construction.
std::int64_t residentBytes();
std::int64_t heapBytesInUse();

}  // namespace bench
}  // namespace quorlex

#endif  // QUORLEX_BENCH_THESAURUS_FIXTURE_H_
