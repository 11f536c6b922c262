/*
 * Prepares one set of benchmark inputs and measures the process's memory. The constructor makes a
 * temporary folder, finds or writes a thesaurus, parses its index, draws sample words and then
 * writes the texts, stopping at the first failure it records in error_. The parsed entries feed
 * the sample and the two generated texts, while the glosses and novels come from installed files.
 * One seeded generator runs through the sample, the shuffle and the generated texts, so the order
 * of these steps shapes the result.
 */
#include "bench/thesaurus_fixture.h"

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>

#include "runtime/charset.h"

namespace quorlex {
namespace bench {

namespace {

// WordNet's own variable for its database folder, and Debian's place for it.
constexpr const char kWordNetDirVariable[] = "WNSEARCHDIR";
constexpr const char kWordNetDir[] = "/usr/share/wordnet";

constexpr std::size_t kTextBytes = 8 << 20;

// A file that cannot be opened gives an empty string, not an error; the constructor notices it
// through the empty entry list.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The entries of an index: after the encoding and the count, "word|offset" lines up to
// the first empty line; lines without '|' are not entries.
std::vector<IndexEntry> parseIndex(const std::string& text) {
  std::vector<IndexEntry> entries;
  std::size_t pos = 0;
  for (int lineNumber = 0; pos < text.size(); ++lineNumber) {
    std::size_t lf = text.find('\n', pos);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(pos, end - pos);
    pos = lf == std::string::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNumber < 2) continue;
    if (line.empty()) break;
    std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    // "hot dog|1234" gives the word "hot dog" and the offset 1234. Without digits after the bar
    // strtoul gives 0.
    entries.push_back(IndexEntry{line.substr(0, bar),
                                 static_cast<std::uint32_t>(std::strtoul(line.c_str() + bar + 1, nullptr, 10))});
  }
  return entries;
}

// Writes a thesaurus of WordNet's lemmas in the layout the library reads: each word's
// header "word|M" and M meaning lines "(pos)|synonym|...", and an index of the headers'
// positions in byte order. Returns an error text, empty on success.
std::string writeStandIn(const std::string& idxPath, const std::string& datPath) {
  const char* dirVariable = std::getenv(kWordNetDirVariable);
  std::string wordnet = dirVariable != nullptr ? dirVariable : kWordNetDir;
  static const char* const kParts[][2] = {
      {"noun", "(noun)"}, {"verb", "(verb)"}, {"adj", "(adj)"}, {"adv", "(adv)"}};

  // Byte order, as the index needs it: std::string compares its bytes as unsigned.
  std::map<std::string, std::vector<const char*>> labels;
  for (const auto& part : kParts) {
    std::ifstream in(wordnet + "/index." + part[0]);
    if (!in) return "cannot read " + wordnet + "/index." + part[0];
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == ' ') continue;  // the licence at the top
      // The lemma is the first field, with underscores for spaces: "hot_dog n 1" becomes "hot
      // dog".
      std::string lemma = line.substr(0, line.find(' '));
      std::replace(lemma.begin(), lemma.end(), '_', ' ');
      // A lemma found in several files collects a label from each: "run" gets "(noun)" and
      // "(verb)". A word in the map thus has at least one label, which the draw of a part below
      // needs.
      labels[lemma].push_back(part[1]);
    }
  }
  std::vector<const char*> words;
  words.reserve(labels.size());
  // The pointers refer to the map's own keys, which stay in place as long as labels is neither
  // changed nor destroyed.
  for (const auto& [word, unused] : labels) words.push_back(word.c_str());

  std::mt19937_64 rng(kSeed);
  std::uniform_int_distribution<std::size_t> anyWord(0, words.size() - 1);
  std::uniform_int_distribution<int> meaningCount(1, 9);
  std::uniform_int_distribution<int> synonymCount(1, 11);

  std::ofstream dat(datPath, std::ios::binary | std::ios::trunc);
  std::ofstream idx(idxPath, std::ios::binary | std::ios::trunc);
  std::string data = "UTF-8\n";
  std::string index = "UTF-8\n" + std::to_string(labels.size()) + "\n";
  // Bytes already handed to dat. Added to data.size() it gives the position in the file, even
  // after data has been cleared.
  std::uint64_t written = 0;
  for (const auto& [word, parts] : labels) {
    // The position is taken before the header is appended, so it is where the header starts. The
    // first word gets 6, the length of "UTF-8\n".
    index += word + "|" + std::to_string(written + data.size()) + "\n";
    int meanings = meaningCount(rng);
    data += word + "|" + std::to_string(meanings) + "\n";
    std::uniform_int_distribution<std::size_t> anyPart(0, parts.size() - 1);
    for (int m = 0; m < meanings; ++m) {
      data += parts[anyPart(rng)];
      // The count is drawn once, as the loop starts. Words are drawn independently, so a synonym
      // may repeat or be the headword itself.
      for (int s = synonymCount(rng); s > 0; --s) data += std::string("|") + words[anyWord(rng)];
      data += '\n';
    }
    // Written out in pieces of a little over 1 MiB to keep the buffer small; written must grow
    // before the clear, or later offsets would be too low.
    if (data.size() > (1 << 20)) {
      dat.write(data.data(), static_cast<std::streamsize>(data.size()));
      written += data.size();
      data.clear();
    }
  }
  dat.write(data.data(), static_cast<std::streamsize>(data.size()));
  idx.write(index.data(), static_cast<std::streamsize>(index.size()));
  if (!dat || !idx) return "cannot write the stand-in thesaurus";
  return "";
}

// Sentences of 4 to 18 words from `pick`, capitalised, with commas and the three stops,
// in paragraphs of a few sentences, written to the file at file->path, whose size it
// records. Returns an error text, empty on success.
template <typename Pick>
std::string writeText(const std::vector<IndexEntry>& entries, Pick pick, std::mt19937_64& rng,
                      TextFile* file) {
  std::uniform_int_distribution<int> sentenceLength(4, 18);
  std::uniform_int_distribution<int> die(0, 99);
  std::string text;
  // The size is tested only between sentences, so the last one runs past kTextBytes; the extra
  // room usually spares a reallocation.
  text.reserve(kTextBytes + 512);
  while (text.size() < kTextBytes) {
    int length = sentenceLength(rng);
    for (int i = 0; i < length; ++i) {
      // pick must return an index below entries.size(), as it is not checked here.
      std::string word = entries[pick(rng)].word;
      if (i == 0 && !word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      text += word;
      if (i + 1 < length) text += die(rng) < 12 ? ", " : " ";
    }
    int stop = die(rng);
    // One roll from 0 to 99 decides: 0 to 84 gives a full stop, 85 to 94 a question mark, 95 to 99
    // an exclamation mark.
    text += stop < 85 ? "." : stop < 95 ? "?" : "!";
    // One sentence in five ends its paragraph, so a paragraph has five sentences on average.
    text += die(rng) < 20 ? "\n" : " ";
  }
  text += '\n';
  std::ofstream out(file->path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) return "cannot write " + file->path;
  file->bytes = text.size();
  return "";
}

// English prose: the glosses of the WordNet database (definitions and example sentences),
// one a line, in the order of its data files, repeated up to kTextBytes.
// The novels' files, and the character set each is in.
constexpr const char kNovelsDir[] = "/usr/share/doc/liblingua-stem-perl/examples";
constexpr std::pair<const char*, const char*> kNovels[] = {{"huckfinn.txt", "ISO-8859-1"},
                                                          {"collected_works_poe.txt", "ISO-8859-1"}};

// The output file is opened only once both novels are read and converted, so a missing or
// unconvertible one leaves no partial file.
std::string writeNovels(TextFile* file) {
  std::string text;
  for (auto [name, charset] : kNovels) {
    std::string path = std::string(kNovelsDir) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read " + path + " (install liblingua-stem-perl)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::optional<Converter> toUtf8 = Converter::open(charset, "UTF-8", Converter::Failure::kReject);
    if (!toUtf8 || !toUtf8->convert(bytes.str(), &text)) return "cannot convert " + path + " to UTF-8";
  }
  std::ofstream out(file->path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) return "cannot write " + file->path;
  file->bytes = text.size();
  return "";
}

// Collects the glosses of the four data files first, then repeats the whole collection, so the
// parts of speech come round in the same order each time.
std::string writeGlosses(const std::string& wordnetDir, TextFile* file) {
  std::string glosses;
  for (const char* part : {"noun", "verb", "adj", "adv"}) {
    std::ifstream in(wordnetDir + "/data." + part, std::ios::binary);
    if (!in) return "cannot read " + wordnetDir + "/data." + part;
    for (std::string line; std::getline(in, line);) {
      // The gloss follows the first " | ", three bytes long, hence bar + 3 below. Lines without
      // it, or starting with a space, are passed over.
      std::size_t bar = line.find(" | ");
      if (line.empty() || line[0] == ' ' || bar == std::string::npos) continue;
      glosses.append(line, bar + 3, std::string::npos);
      glosses += '\n';
    }
  }
  // Needed before the loop below, which would never end if it kept appending an empty string.
  if (glosses.empty()) return "no glosses in " + wordnetDir;
  // The last copy is cut to what is still missing, so the text is exactly kTextBytes long and may
  // end in the middle of a line.
  std::string text;
  while (text.size() < kTextBytes) text += glosses.substr(0, kTextBytes - text.size());
  std::ofstream out(file->path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) return "cannot write " + file->path;
  file->bytes = text.size();
  return "";
}

}  // namespace

// The static is built once even when threads race to the first call, and its destructor removes
// the folder at normal exit.
const Fixture& Fixture::get() {
  static const Fixture fixture;
  return fixture;
}

// One static serves the class, which is enough as there is only one fixture. It is built after the
// fixture and so destroyed before it, while the files still exist.
const Wordvane& Fixture::wordvane() const {
  static const Wordvane th(idxPath_.c_str(), datPath_.c_str());
  return th;
}

Fixture::Fixture() {
  // mkdtemp replaces the six X's in place, so the pattern must be a writable string and holds the
  // folder's real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "quorlex-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a temporary folder";
    return;
  }
  // Set only once the folder exists, since the destructor takes an empty value to mean there is
  // nothing to remove.
  tempDir_ = pattern;

  const char* variable = std::getenv("QUORLEX_BENCH_THESAURUS");
  // A variable set to the empty string counts as unset.
  bool named = variable != nullptr && *variable != '\0';
  std::string prefix = named ? variable : QUORLEX_BENCH_DEFAULT_THESAURUS;
  idxPath_ = prefix + ".idx";
  datPath_ = prefix + ".dat";
  std::error_code ignored;
  if (std::filesystem::exists(idxPath_, ignored) && std::filesystem::exists(datPath_, ignored)) {
    description_ = std::filesystem::path(prefix).filename().string();
  } else if (named) {
    error_ = "QUORLEX_BENCH_THESAURUS names no thesaurus: " + prefix + ".{idx,dat}";
    return;
  } else {
    idxPath_ = tempDir_ + "/th_en_US_standin.idx";
    datPath_ = tempDir_ + "/th_en_US_standin.dat";
    error_ = writeStandIn(idxPath_, datPath_);
    if (!error_.empty()) return;
    description_ = "stand-in (WordNet lemmas, synthetic meanings)";
  }

  std::string index = readAll(idxPath_);
  idxBytes_ = index.size();
  datBytes_ = std::filesystem::file_size(datPath_, ignored);
  entries_ = parseIndex(index);
  // Past this check entries_.size() - 1 cannot wrap round in the distribution below.
  if (entries_.empty()) {
    error_ = "the index has no entries: " + idxPath_;
    return;
  }
  description_ += ", " + std::to_string(entries_.size()) + " words, index " + std::to_string(idxBytes_) +
                  " B, data " + std::to_string(datBytes_) + " B";

  std::mt19937_64 rng(kSeed);
  std::uniform_int_distribution<std::size_t> anyEntry(0, entries_.size() - 1);
  // Words are drawn with replacement, so the sample may hold duplicates. Both vectors are filled
  // together: index i is the same word in each.
  for (std::size_t i = 0; i < kSampleWords; ++i) {
    sample_.push_back(entries_[anyEntry(rng)].word);
    // Every byte as the code point of the same value: right for ASCII, which WordNet is.
    String wide;
    for (unsigned char byte : sample_.back()) wide += static_cast<wchar_t>(byte);
    wideSample_.push_back(wide);
  }

  // byRank[r] is the entry that holds rank r. Shuffling it keeps the frequent words from being
  // simply the first ones of the index.
  std::vector<std::size_t> byRank(entries_.size());
  for (std::size_t i = 0; i < byRank.size(); ++i) byRank[i] = i;
  std::shuffle(byRank.begin(), byRank.end(), rng);
  std::vector<double> weights(byRank.size());
  // Rank 0 weighs 1, rank 1 weighs 0.5 and rank 9 weighs 0.1; the distribution scales the weights
  // to a sum of 1 itself.
  for (std::size_t rank = 0; rank < weights.size(); ++rank) weights[rank] = 1.0 / static_cast<double>(rank + 1);
  std::discrete_distribution<std::size_t> zipf(weights.begin(), weights.end());
  englishText_.path = tempDir_ + "/english.txt";
  error_ = writeGlosses(QUORLEX_BENCH_WORDNET_DIR, &englishText_);
  if (!error_.empty()) return;
  novelsText_.path = tempDir_ + "/novels.txt";
  novelsError_ = writeNovels(&novelsText_);
  // Missing novels do not make the fixture unusable: the reason stays in novelsError_, apart from
  // error_, and the path is emptied for callers to test.
  if (!novelsError_.empty()) novelsText_ = TextFile{};
  zipfText_.path = tempDir_ + "/zipf.txt";
  // zipf draws a rank and byRank turns it into an entry index.
  error_ = writeText(entries_, [&](std::mt19937_64& r) { return byRank[zipf(r)]; }, rng, &zipfText_);
  if (!error_.empty()) return;
  uniformText_.path = tempDir_ + "/uniform.txt";
  error_ = writeText(entries_, [&](std::mt19937_64& r) { return anyEntry(r); }, rng, &uniformText_);
}

Fixture::~Fixture() {
  if (tempDir_.empty()) return;
  std::error_code ignored;
  // The overload with an error code does not throw on a file system error, which would end the
  // program from a destructor.
  std::filesystem::remove_all(tempDir_, ignored);
}

std::int64_t residentBytes() {
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // The first field is skipped and the second is the resident page count; 2500 pages of 4096
    // bytes give 10240000. A failed read gives 0.
    if (std::fscanf(statm, "%*s %ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<std::int64_t>(pages) * sysconf(_SC_PAGESIZE);
}

std::int64_t heapBytesInUse() {
  struct mallinfo2 info = mallinfo2();
  // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks, so both are
  // needed.
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

}  // namespace bench
}  // namespace quorlex
